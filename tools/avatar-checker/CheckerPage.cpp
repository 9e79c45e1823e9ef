#include "tools/avatar-checker/CheckerPage.h"

namespace avs {

const char* CheckerPage() {
  return R"PAGE(<!doctype html>
<html><head><meta charset="utf-8"><title>Avatar checker</title>
<style>
body{font:13px sans-serif;margin:0;display:grid;grid-template-columns:260px 1fr 420px;height:100vh}
#types,#units{overflow:auto;padding:6px;border-right:1px solid #ccc}
#types button,#units button{display:block;width:100%;margin:2px 0;padding:4px;text-align:left;border:1px solid #999;border-radius:3px;white-space:pre-line;cursor:pointer}
button:disabled{opacity:.45;cursor:not-allowed}
#right{display:flex;flex-direction:column;padding:6px;gap:6px}
#picture{width:100%;background:#333;min-height:200px}
#lines{flex:1;overflow:auto;font:11px monospace;background:#111;color:#ddd;padding:4px;white-space:pre-wrap}
.Complete{color:#8f8}.Error{color:#f88}.log{color:#aaa}
#extras button{margin:2px}
</style></head><body>
<div id="types"></div>
<div id="units"><i>Choose a command type.</i></div>
<div id="right">
<img id="picture" alt="main camera">
<div id="extras"></div>
<div id="lines"></div>
</div>
<script>
let catalogue=[],current=null,from=0;
const $=id=>document.getElementById(id);
async function load(){catalogue=(await (await fetch('/api/catalogue')).json()).commands;showTypes();if(current!==null)showUnits(current);}
function button(text,color,available,onclick){const b=document.createElement('button');b.textContent=text;b.style.background=color;
 if(!available){b.disabled=true;b.title='not available in this build';}else b.onclick=onclick;return b;}
function showTypes(){const t=$('types');t.innerHTML='';for(const c of catalogue){if(c.units.length==0)continue;
 t.appendChild(button(c.name,c.color,c.units.some(u=>u.available),()=>{current=c.type;showUnits(c.type);}));}}
function showUnits(type){const c=catalogue.find(c=>c.type==type),u=$('units');u.innerHTML='';if(!c)return;
 c.units.forEach((unit,i)=>u.appendChild(button(unit.text,unit.color,unit.available,()=>exec(type,i))));}
async function exec(type,unit){await fetch('/api/exec?type='+type+'&unit='+unit,{method:'POST'});setTimeout(load,300);}
function extra(label,name,unit){const c=catalogue.find(c=>c.name==name);if(!c||!c.units[unit])return;
 $('extras').appendChild(button(label,c.color,c.units[unit].available,()=>exec(c.type,unit)));}
async function poll(){try{const r=await (await fetch('/api/lines?from='+from)).json();from=r.next;const l=$('lines');
 for(const line of r.lines){const d=document.createElement('div');d.textContent=line.text;d.className=line.kind=='log'?'log':line.text.split(';')[0];l.appendChild(d);}
 if(r.lines.length)l.scrollTop=l.scrollHeight;}catch(e){}setTimeout(poll,200);}
function picture(){const img=new Image();img.onload=()=>{$('picture').src=img.src;setTimeout(picture,250);};img.onerror=()=>setTimeout(picture,500);
 img.src='/api/frame.png?t='+Date.now();}
load().then(()=>{extra('Camera: Default','CameraView',0);extra('Camera: Wipe','CameraView',1);extra('Capture','CaptureScreenshot',0);
 extra('Hide avatar','AvatarActive',1);extra('Show avatar','AvatarActive',0);extra('Background','Background',0);});
poll();picture();
</script></body></html>
)PAGE";
}

}  // namespace avs
