// Runs the Khronos glTF validator on every binary glTF file (found by its "glTF" signature, whatever
// its name) under the given files or folders. Prints one line per error and a summary; exit status 1
// when any file has an error or no file was found (warnings are allowed).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require(process.env.GLTF_VALIDATOR || 'gltf-validator');

function collect(p, out) {
  const stat = fs.statSync(p);
  if (stat.isDirectory()) {
    for (const name of fs.readdirSync(p).sort()) collect(path.join(p, name), out);
  } else {
    const fd = fs.openSync(p, 'r');
    const head = Buffer.alloc(4);
    const n = fs.readSync(fd, head, 0, 4, 0);
    fs.closeSync(fd);
    if (n === 4 && head.toString('latin1') === 'glTF') out.push(p);
  }
}

const files = [];
for (const arg of process.argv.slice(2)) collect(arg, files);
let failed = 0;
for (const file of files) {
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 50,
    externalResourceFunction: () => Promise.reject(new Error('external resources are not used')),
  });
  const errors = report.issues.messages.filter((m) => m.severity === 0);
  if (errors.length > 0) {
    failed++;
    for (const e of errors) console.log(`${file}: ${e.code} ${e.pointer || ''} ${e.message}`);
  }
}
console.log(`validated ${files.length} files, ${failed} with errors`);
process.exit(failed > 0 || files.length === 0 ? 1 : 0);
