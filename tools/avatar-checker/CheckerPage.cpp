/*
 * Supplies the checker's whole user interface as one constant string of HTML, style and script.
 * The script keeps the last catalogue, the chosen kind and the next line number, and rebuilds the
 * lists and buttons when the catalogue text changes. A click posts a kind's type with a unit
 * index, or an aid's name with arguments, then the effects come back through the polled catalogue,
 * lines and picture. The element ids, JSON field names and "/api/" paths tie it to the server, so
 * both sides must change together.
 */
#include "tools/avatar-checker/CheckerPage.h"

namespace avs {

// One dark page in three columns: the command kinds grouped and tinted as the catalogue groups them,
// the chosen kind's units (gender and variant filters in the header), and the live picture with the
// extra buttons above the callback lines and log. The script polls the lines five times a second,
// the picture four times and the catalogue (availability, filters) once; a press is one POST.
const char* CheckerPage() {
  // The raw string ends at the first `)PAGE"`, so the page must not contain that sequence, and its
  // script comments are sent to the browser. Units that miss the search are hidden, not removed,
  // because each button's index must match the server's filtered list: if the third unit alone
  // matches, it still sends 2. Polls re-arm after an answer or failure, so requests of one kind do
  // not overlap, and a failed line request is repeated from the same number. A line's class comes
  // from the "Error: " prefix in the log, or the text before ";" in a callback.
  return R"PAGE(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Avatar checker</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
:root{--bg:#1e1f22;--panel:#2b2d31;--line:#3a3c42;--text:#e3e5e8;--dim:#9aa0a6;--accent:#5b9cf6;--ok:#5fd38d;--err:#f27a7a;--warn:#f2c36b}
*{box-sizing:border-box}
html,body{height:100%;overflow:hidden}
body{margin:0;background:var(--bg);color:var(--text);font:13px/1.35 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;display:flex;flex-direction:column}
header{display:flex;align-items:center;gap:14px;padding:8px 12px;background:var(--panel);border-bottom:1px solid var(--line);flex-wrap:wrap}
header h1{font-size:15px;margin:0;font-weight:600;letter-spacing:.2px}
header h1 small{color:var(--dim);font-weight:400;margin-left:6px}
.bar{display:flex;align-items:center;gap:4px}
.bar>span{color:var(--dim);margin-right:2px;font-size:12px}
.seg button{border-radius:0;margin:0 -1px 0 0}
.seg button:first-of-type{border-radius:4px 0 0 4px}.seg button:last-of-type{border-radius:0 4px 4px 0}
#errors{margin-left:auto;color:var(--err);font-size:12px;font-weight:600}
#status{color:var(--dim);font-size:12px;display:flex;align-items:center;gap:6px}
#status i{width:8px;height:8px;border-radius:50%;background:var(--err);display:inline-block}
#status.live i{background:var(--ok)}
button{font:inherit;color:#1b1b1b;background:#d9dce1;border:1px solid rgba(0,0,0,.35);border-radius:4px;padding:4px 8px;cursor:pointer;text-align:left}
button:hover:not(:disabled){filter:brightness(1.08);box-shadow:0 0 0 1px var(--accent)}
button:active:not(:disabled){transform:translateY(1px)}
button:disabled{opacity:.38;cursor:not-allowed;filter:saturate(.3)}
button.on{box-shadow:0 0 0 2px var(--accent);font-weight:600}
button.sent{animation:sent .6s}
@keyframes sent{from{box-shadow:0 0 0 3px var(--ok)}to{box-shadow:none}}
main{flex:1;display:grid;grid-template-columns:300px minmax(260px,1fr) 520px;grid-template-rows:minmax(0,1fr);min-height:0}
main>section{min-height:0;display:flex;flex-direction:column;border-right:1px solid var(--line)}
h2{font-size:11px;text-transform:uppercase;letter-spacing:.8px;color:var(--dim);margin:0;padding:8px 10px;border-bottom:1px solid var(--line);display:flex;gap:8px;align-items:baseline}
h2 b{color:var(--text);font-size:13px;text-transform:none;letter-spacing:0}
#search{margin-left:auto;width:150px;background:#1b1c1f;border:1px solid var(--line);border-radius:4px;color:var(--text);padding:2px 6px;font:12px system-ui,sans-serif;text-transform:none;letter-spacing:0}
#search:focus{outline:1px solid var(--accent)}
h2 .method{text-transform:none;letter-spacing:0;font-family:ui-monospace,"DejaVu Sans Mono",monospace}
.scroll{overflow:auto;flex:1;padding:8px 10px}
.group{margin-bottom:10px}
.group h3{font-size:12px;margin:0 0 4px;padding-left:7px;border-left:4px solid;font-weight:600;color:var(--text)}
.group h3 small{color:var(--dim);font-weight:400}
.kinds{display:grid;grid-template-columns:1fr 1fr;gap:3px}
.kinds button{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;padding:3px 7px}
#units{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:4px;align-content:start}
#units button{white-space:pre-line;min-height:42px;font-size:12px}
#units .hint{color:var(--dim);grid-column:1/-1;padding:20px 0;text-align:center}
#view{display:flex;flex-direction:column;min-height:0;border-right:none}
.screen{position:relative;background:#111 repeating-conic-gradient(#191a1d 0 25%,#131416 0 50%) 0 0/20px 20px;margin:8px 10px 6px;border:1px solid var(--line);border-radius:4px;aspect-ratio:480/400}
.screen img{width:100%;height:100%;display:block;object-fit:contain}
.screen .tag{position:absolute;left:6px;top:6px;background:rgba(0,0,0,.55);color:#fff;font-size:11px;padding:1px 6px;border-radius:3px}
#extras{display:flex;flex-wrap:wrap;gap:4px;padding:0 10px 8px;border-bottom:1px solid var(--line)}
#extras button{font-size:12px;padding:3px 7px}
.logbar{display:flex;gap:10px;align-items:center;padding:6px 10px;color:var(--dim);font-size:12px;border-bottom:1px solid var(--line)}
.logbar label{display:flex;gap:3px;align-items:center;cursor:pointer}
.logbar button{margin-left:auto;padding:1px 8px;font-size:12px}
#lines{flex:1;overflow:auto;font:11.5px/1.45 ui-monospace,"DejaVu Sans Mono",Menlo,monospace;padding:4px 0;background:#17181a}
#lines div::before{content:attr(data-t);color:#5f6368;margin-right:8px}
#lines div{padding:0 10px;white-space:pre-wrap;word-break:break-all;border-left:3px solid transparent}
#lines .Complete{color:var(--ok);border-left-color:var(--ok)}
#lines .Error{color:var(--err);border-left-color:var(--err);background:rgba(242,122,122,.07)}
#lines .Info{color:#8ab4f8;border-left-color:#8ab4f8}
#lines .log{color:#80868b}
#lines .log.Error{color:var(--err)}
#lines.nolog .log,#lines.nocallback .callback{display:none}
</style></head><body>
<header>
<h1>Avatar checker<small id="summary"></small></h1>
<div class="bar seg" id="gender"><span>Gender</span></div>
<div class="bar seg" id="number"><span>Variants</span></div>
<span id="errors"></span><div id="status"><i></i><span>connecting</span></div>
</header>
<main>
<section id="kindsPanel"><h2>Commands<input id="search" type="search" placeholder="filter: kind or unit" autocomplete="off"></h2><div class="scroll" id="types"></div></section>
<section><h2 id="unitsTitle">Units</h2><div class="scroll"><div id="units"><div class="hint">Choose a command on the left.</div></div></div></section>
<section id="view">
<div class="screen"><img id="picture" alt="main camera"><span class="tag" id="pictureTag">main camera</span></div>
<div id="extras"></div>
<div class="logbar"><span>Callbacks and log</span>
<label><input type="checkbox" id="showCallbacks" checked>callbacks</label>
<label><input type="checkbox" id="showLog" checked>log</label>
<button id="clear">Clear</button></div>
<div id="lines"></div>
</section>
</main>
<script>
'use strict';
const $=id=>document.getElementById(id);
let catalogue=[],catalogueText='',current=null,from=0,pictures=0,errors=0;
function el(tag,props,children){const e=document.createElement(tag);Object.assign(e,props||{});for(const c of children||[])e.append(c);return e;}
function button(text,color,available,onclick){
  const b=el('button',{textContent:text});if(color)b.style.background=color;
  if(!available){b.disabled=true;b.title='not available in this build';}
  else b.onclick=()=>{onclick();b.classList.remove('sent');void b.offsetWidth;b.classList.add('sent');};
  return b;}
function kind(name){return catalogue.find(c=>c.name==name);}
async function exec(type,unit){
  try{const r=await fetch('/api/exec?type='+type+'&unit='+unit,{method:'POST'});if(!r.ok)addLine('log','Error: checker: press refused ('+r.status+')');}
  catch(e){addLine('log','Error: checker: '+e);}
  setTimeout(load,250);}
// Runs the unit of a kind with these arguments (the filters decide the index).
function run(name,args){const c=kind(name);if(!c)return;const i=c.units.findIndex(u=>u.args==args);if(i>=0)exec(c.type,i);}
function runnable(name,args){const c=kind(name);const u=c&&c.units.find(u=>u.args==args);return !!(u&&u.available);}
async function load(){
  try{const r=await fetch('/api/catalogue');const text=await r.text();
    if(text==catalogueText)return;catalogueText=text;catalogue=JSON.parse(text).commands;
    showTypes();showUnits();showBars();}catch(e){}}
// The search text keeps the kinds whose name or one of whose units contains it.
function query(){return $('search').value.trim().toLowerCase();}
function matches(c){const q=query();return !q||c.name.toLowerCase().includes(q)||c.units.some(u=>u.text.toLowerCase().includes(q));}
function unitMatches(c,u){const q=query();return !q||c.name.toLowerCase().includes(q)||u.text.toLowerCase().includes(q);}
function showTypes(){
  const t=$('types');t.replaceChildren();let group=null,box=null;
  for(const c of catalogue){
    if(!c.units.length||!matches(c))continue;
    if(c.group!==group){group=c.group;box=el('div',{className:'kinds'});
      const h=el('h3',{},[group+' ']);h.style.borderColor=c.color;
      t.append(el('div',{className:'group'},[h,box]));}
    const b=button(c.name,c.color,c.units.some(u=>u.available),()=>{current=c.name;showTypes();showUnits();});
    b.dataset.kind=c.name;b.title=(b.title?b.title+' · ':'')+c.units[0].method+' · '+c.units.length+' units';
    if(c.name===current)b.classList.add('on');box.append(b);}
  const units=catalogue.reduce((n,c)=>n+c.units.length,0);
  $('summary').textContent=catalogue.filter(c=>c.units.length).length+' commands · '+units+' units';}
function showUnits(){
  const u=$('units'),c=current&&kind(current);if(!c)return;
  $('unitsTitle').replaceChildren('Units ',el('b',{textContent:c.name}),el('span',{className:'method',textContent:(c.units[0]?c.units[0].method+' · ':'')+c.units.length+' shown'}));
  u.replaceChildren();
  if(!c.units.length)u.append(el('div',{className:'hint',textContent:'No unit passes the filters.'}));
  c.units.forEach((unit,i)=>{const b=button(unit.text,unit.color=='#FFFFFF'?c.color:unit.color,unit.available,()=>exec(c.type,i));b.dataset.unit=i;b.hidden=!unitMatches(c,unit);u.append(b);});}
function showBars(){
  for(const [id,items] of [['gender',[['All','Gender-All'],['Male','Gender-Male'],['Female','Gender-Female']]],['number',[['All','Number-All'],['First','Number-One']]]]){
    const bar=$(id);bar.querySelectorAll('button').forEach(b=>b.remove());
    for(const [label,args] of items)bar.append(button(label,'',runnable('DevGenderFilter',args),()=>run('DevGenderFilter',args)));}
  const x=$('extras');x.replaceChildren();
  for(const [label,name,args] of [['Camera: Default','CameraView','Default'],['Wipe','CameraView','Wipe'],['Round','CameraView','Round'],
      ['Zoom in','CameraDolly','0.75'],['Zoom out','CameraDolly','1.25'],['Capture','CaptureScreenshot',null],
      ['Show avatar','AvatarActive','true'],['Hide avatar','AvatarActive','false'],['Background','Background',null],
      ['Random female','DevRandomAvatar','1'],['Random male','DevRandomAvatar','0'],['Situation 00: Clear','DevSituations','00.00. Clear']]){
    const c=kind(name);if(!c)continue;const a=args===null?(c.units[0]||{}).args:args;
    x.append(button(label,c.color,runnable(name,a),()=>run(name,a)));}
  // The content aids: bone lists and spring-bone settings of the current avatar, answered in the log.
  for(const [label,name,args] of [['Bones','ListBones',''],['Spring bones: save','SpringBones',''],['Spring bones: apply','ApplySpringBones','strict']])
    x.append(button(label,'#E0E0E0',true,()=>aid(name,args)));}
async function aid(name,args){
  try{const r=await fetch('/api/aid?name='+name+'&args='+args,{method:'POST'});if(!r.ok)addLine('log','Error: checker: aid refused ('+r.status+')');}
  catch(e){addLine('log','Error: checker: '+e);}}
// The log follows new lines unless the reader has scrolled up.
let follow=true;
$('lines').onscroll=()=>{const l=$('lines');follow=l.scrollTop+l.clientHeight>=l.scrollHeight-8;};
function addLine(kind,text){
  const l=$('lines'),d=el('div',{textContent:text});d.classList.add(kind=='log'?'log':'callback');
  const head=kind=='log'?(text.startsWith('Error: ')?'Error':''):text.split(';')[0];if(head)d.classList.add(head);
  d.dataset.t=new Date().toTimeString().slice(0,8);if(head=='Error'){errors++;$('errors').textContent=errors+(errors==1?' error':' errors');}
  l.append(d);while(l.childElementCount>5000)l.firstChild.remove();if(follow)l.scrollTop=l.scrollHeight;}
async function poll(){
  try{const r=await (await fetch('/api/lines?from='+from)).json();from=r.next;for(const line of r.lines)addLine(line.kind,line.text);
    $('status').className='live';$('status').lastChild.textContent='live';}
  catch(e){$('status').className='';$('status').lastChild.textContent='disconnected';}
  setTimeout(poll,200);}
function picture(){
  const img=new Image();
  img.onload=()=>{$('picture').src=img.src;pictures++;$('pictureTag').textContent='main camera · live · '+img.naturalWidth+'×'+img.naturalHeight;setTimeout(picture,250);};
  img.onerror=()=>setTimeout(picture,500);img.src='/api/frame.png?n='+Date.now();}
$('showCallbacks').onchange=e=>$('lines').classList.toggle('nocallback',!e.target.checked);
$('showLog').onchange=e=>$('lines').classList.toggle('nolog',!e.target.checked);
$('clear').onclick=()=>{$('lines').replaceChildren();errors=0;$('errors').textContent='';};
$('search').oninput=()=>{showTypes();showUnits();};
window.pictures=()=>pictures;  // pictures shown so far
load();setInterval(load,1000);poll();picture();
</script></body></html>
)PAGE";
}

}  // namespace avs
