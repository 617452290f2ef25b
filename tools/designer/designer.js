// The panel designer's page. Every rectangle it draws comes from the
// server's model (the system's own code, through orva_author); the page only
// moves a preview while the pointer drags, then sends the edit and redraws
// from the model the server gives back.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const TOKEN = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

const state = {
  model: null,
  panel: new URLSearchParams(location.search).get("panel") || "",
  page: new URLSearchParams(location.search).get("page") || "",
  versions: {},      // profile file -> the version the page last read or wrote
  selected: "",      // hotspot id
  cells: [],         // grid cell letters chosen
  mode: "select",
  undo: [],          // answers of edits, each undoable by its splices
  redo: [],
  busy: false,
  pending: null,     // a drawn rectangle waiting for its ID
  tap: null,
  edits: 0,          // a look at the files (poll) begun before the last edit or view is stale
  views: 0,
  looks: 0,          // every look at the model, numbered as it begins
  shown: 0,          // the number of the look drawn last: an older answer is stale
};

// ---- server -------------------------------------------------------------

async function call(method, route, body) {
  const response = await fetch(route, {
    method,
    headers: { "X-Designer-Token": TOKEN, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  return { status: response.status, answer };
}

function say(text) { $("message").textContent = text; }

function modelFiles(model) {
  const f = model.files;
  return [f.layout, f.registry, f.settings, ...f.definitions].filter((file) => file.path);
}

async function load(reason) {
  const query = new URLSearchParams({ panel: state.panel, page: state.page });
  const edits = state.edits;
  if (reason !== "poll") state.views += 1;
  const views = state.views;
  const look = ++state.looks;
  const { status, answer } = await call("GET", "/api/model?" + query);
  // Looks overlap when the server is slow: one begun before the last drawn
  // read the files before it, and its versions would look like a change.
  if (look < state.shown) return;
  // An answer that a later view overtook says nothing; a look at the files
  // (poll) neither, when an edit came between.
  if (views !== state.views || (reason === "poll" && (edits !== state.edits || state.busy))) return;
  if (status !== 200) { say(answer.error || "the model cannot be read"); return; }
  const changed = modelFiles(answer).filter((f) => state.versions[f.path] && state.versions[f.path] !== f.version);
  if (reason === "poll" && !changed.length) return;
  if (reason === "poll") say(changed.map((f) => f.path).join(", ") + " changed on disk by another program: reloaded");
  state.shown = look;
  for (const file of modelFiles(answer)) state.versions[file.path] = file.version;
  state.model = answer;
  state.panel = answer.panel;
  state.page = answer.page;
  render();
  await loadLint();
  document.body.dataset.loads = String(Number(document.body.dataset.loads) + 1);
}

async function loadLint() {
  const { answer } = await call("GET", "/api/lint");
  renderLint(Array.isArray(answer) ? answer : []);
}

// Sends an edit; on success keeps its answer on the stack (undo by default),
// lets `then` choose what to show and shows it.
async function send(edit, stack, then) {
  if (state.busy) return false;
  state.busy = true;
  state.edits += 1;
  try {
    const body = { panel: state.panel, page: state.page, versions: state.versions, edit };
    const { status, answer } = await call("POST", "/api/edit", body);
    if (!answer.ok) {
      say(answer.error || "the edit was refused");
      if (status === 409) await load("conflict");
      return false;
    }
    Object.assign(state.versions, answer.versions || {});
    if (stack === undefined) { state.undo.push(answer); state.redo = []; } else stack.push(answer);
    say("saved " + [...new Set(answer.splices.map((s) => s.file))].join(", "));
    if (then) then();
    await load("edit");
    return true;
  } finally {
    state.busy = false;
  }
}

function inverse(answer) {
  return answer.splices.slice().reverse().map((s) => ({ file: s.file, at: s.at, removed: s.inserted, inserted: s.removed }));
}

async function undo() {
  const answer = state.undo.pop();
  if (!answer) { say("nothing to undo"); return; }
  if (!await send({ kind: "splices", splices: inverse(answer) }, state.redo)) state.undo.push(answer);
}

async function redo() {
  const answer = state.redo.pop();
  if (!answer) { say("nothing to redo"); return; }
  if (!await send({ kind: "splices", splices: inverse(answer) }, state.undo)) state.redo.push(answer);
}

// ---- drawing ------------------------------------------------------------

function node(name, attributes, parent) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (parent) parent.appendChild(element);
  return element;
}

function rectAttributes(r) { return { x: r[0], y: r[1], width: Math.max(0, r[2] - r[0]), height: Math.max(0, r[3] - r[1]) }; }

function hotspot(id) { return state.model.hotspots.find((h) => h.id.toUpperCase() === id.toUpperCase()); }

const TINTS = ["#e57373", "#64b5f6", "#81c784", "#ffb74d", "#ba68c8", "#4db6ac", "#f06292", "#aed581"];

function drawGrid(group, h) {
  const entries = h.grid.entries.map((e) => e.key);
  for (const cell of h.grid.cells) {
    const tint = cell.entry === null ? "transparent" : TINTS[entries.indexOf(cell.entry) % TINTS.length];
    const rect = node("rect", { ...rectAttributes(cell.screen), class: "cell", fill: tint, "fill-opacity": 0.3,
      "data-letter": cell.letter }, group);
    if (h.id === state.selected && state.cells.includes(cell.letter)) rect.classList.add("chosen");
    const text = node("text", { x: (cell.screen[0] + cell.screen[2]) / 2 - 4, y: (cell.screen[1] + cell.screen[3]) / 2 + 5,
      class: "cell-letter" }, group);
    text.textContent = cell.letter;
  }
}

function drawHotspot(svg, h) {
  const group = node("g", { class: "hotspot" + (h.passedOver ? " passed" : ""), "data-id": h.id }, svg);
  if (h.id === state.selected) group.classList.add("selected");
  if (h.picture) {
    node("image", { ...rectAttributes(h.screen), href: "/api/picture?" + new URLSearchParams({ path: h.picture, token: TOKEN }),
      preserveAspectRatio: "none", "pointer-events": "none" }, group);
  } else {
    node("rect", { ...rectAttributes(h.screen), class: "missing", "pointer-events": "none" }, group);
    if (h.image && !h.passedOver && !h.grid) {
      const name = node("text", { x: h.screen[0] + 4, y: h.screen[3] - 5, class: "missing-name" }, group);
      name.textContent = h.image.split("\\").pop() + " (no such picture)";
    }
  }
  node("rect", { ...rectAttributes(h.screen), class: "body" }, group);
  if (h.grid && !h.passedOver) drawGrid(group, h);
  const label = node("text", { x: h.screen[0] + 4, y: h.screen[1] + 14 }, group);
  label.textContent = h.id + (h.passedOver ? " (" + h.passedOver + ")" : "");
  if (h.id === state.selected) {
    for (const edge of ["nw", "n", "ne", "e", "se", "s", "sw", "w"]) {
      const x = edge.includes("w") ? h.screen[0] : edge.includes("e") ? h.screen[2] : (h.screen[0] + h.screen[2]) / 2;
      const y = edge.includes("n") ? h.screen[1] : edge.includes("s") ? h.screen[3] : (h.screen[1] + h.screen[3]) / 2;
      node("rect", { x: x - 5, y: y - 5, width: 10, height: 10, class: "handle", "data-edge": edge,
        style: "cursor:" + edge + "-resize" }, group);
    }
  }
}

function render() {
  const m = state.model;
  const svg = $("canvas");
  svg.replaceChildren();
  svg.setAttribute("width", m.screen.width);
  svg.setAttribute("height", m.screen.height);
  svg.setAttribute("viewBox", `0 0 ${m.screen.width} ${m.screen.height}`);
  // The first of the scan wins an overlap: it is drawn last, on top.
  for (const h of m.hotspots.slice().reverse()) drawHotspot(svg, h);
  if (state.tap) {
    if (state.tap.feedback.some((v) => v !== 0)) node("rect", { ...rectAttributes(state.tap.feedback), class: "feedback" }, svg);
    node("circle", { cx: state.tap.x, cy: state.tap.y, r: 4, class: "tap-mark" }, svg);
  }
  const g = m.geometry;
  $("legend").textContent = `${m.panel}, ${m.page}: ${m.screen.width}x${m.screen.height}, ` +
    (g.titanium ? `titanium, plugin height ${g.pluginHeight}, stylus shift ${g.stylusShift}` : "not titanium") +
    `, offset [Offsets] ${g.offsetKey} = ${g.verticalOffset}` + (m.cacheRead ? "" : "; no hotspot cache") +
    (m.panels.some((p) => p.name === m.panel) ? "" : `; panel "${m.panel}" is not in the panel order list`);
  renderChoosers();
  renderProperties();
}

function options(select, values, chosen) {
  select.replaceChildren(...values.map((v) => { const o = document.createElement("option"); o.value = o.textContent = v; return o; }));
  if (values.includes(chosen)) select.value = chosen;
}

function renderChoosers() {
  const m = state.model;
  options($("panel"), m.panels.map((p) => p.name), m.panel);
  const panel = m.panels.find((p) => p.name === m.panel);
  options($("page"), panel ? panel.pages : [m.page], m.page);
}

function renderLint(findings) {
  $("lint-count").textContent = `(${findings.length})`;
  $("lint").replaceChildren(...findings.map((f) => {
    const item = document.createElement("li");
    item.className = f.severity || "";
    item.textContent = `${f.file}${f.line ? ":" + f.line : ""}: ${f.severity}: ${f.message}`;
    item.addEventListener("click", () => showFinding(f));
    return item;
  }));
}

async function showFile(path, line) {
  const { status, answer } = await fetch("/api/file?" + new URLSearchParams({ path, token: TOKEN }))
    .then(async (r) => ({ status: r.status, answer: await r.text() }));
  if (status !== 200) return;
  $("file").hidden = false;
  $("file-name").textContent = path + (line ? ":" + line : "");
  const pre = $("file-text");
  pre.replaceChildren(...answer.split(/\r\n|\n|\r/).map((text, i) => {
    const span = document.createElement("span");
    span.textContent = String(i + 1).padStart(4) + "  " + text + "\n";
    if (i + 1 === line) span.className = "hit";
    return span;
  }));
  const hit = pre.querySelector(".hit");
  if (hit) hit.scrollIntoView({ block: "nearest" });
}

function showFinding(f) {
  const m = state.model;
  const defs = m.files.definitions;
  const h = m.hotspots.find((h) => f.line && (
    (f.file === m.files.layout.path && f.line === h.layoutLine) ||
    (f.file === m.files.registry.path && f.line === h.imageLine) ||
    (h.definedIn && f.file === defs[h.definedIn - 1].path && (f.line === h.actionLine ||
      (h.grid && (f.line === h.grid.dimLine || h.grid.entries.some((e) => e.line === f.line)))))));
  if (h) select(h.id);
  showFile(f.file, f.line);
}

// ---- properties ---------------------------------------------------------

function select(id) {
  if (state.selected !== id) state.cells = [];
  state.selected = id;
  render();
}

function actionKind(action) {
  if (action.startsWith("#GOTO")) return "goto";
  if (action.includes("[")) return "grid";
  return "launch";
}

function renderProperties() {
  const h = state.selected && hotspot(state.selected);
  $("properties").hidden = !h;
  if (!h) return;
  const m = state.model;
  $("prop-title").textContent = h.id;
  $("prop-where").textContent = `screen (${h.screen[0]},${h.screen[1]})-(${h.screen[2]},${h.screen[3]}); layout line ${h.layoutLine}` +
    (h.definedIn ? `; defined in ${m.files.definitions[h.definedIn - 1].path}:${h.actionLine}` : "");
  $("prop-passed").textContent = h.passedOver ? "A tap passes over it here: " + h.passedOver : "";
  if (document.activeElement !== $("image-value")) $("image-value").value = h.image;
  const kind = actionKind(h.action);
  if (!["launch-file", "launch-params", "grid-section", "action-kind", "goto-page", "goto-panel"].includes(document.activeElement.id)) {
    $("action-kind").value = kind;
    const bar = h.action.indexOf("|");
    const cut = bar >= 0 ? bar : h.action.indexOf(";");
    $("launch-file").value = kind === "launch" ? (cut >= 0 ? h.action.slice(0, cut) : h.action) : "";
    $("launch-params").value = kind === "launch" && cut >= 0 ? h.action.slice(cut + 1) : "";
    $("grid-section").value = kind === "grid" ? h.action.replace(/[[\]]/g, "") : "";
    const words = kind === "goto" ? h.action.split(/\s+/) : [];
    options($("goto-panel"), m.panels.map((p) => p.name), words[2] || m.panel);
    gotoPages(words[1]);
  }
  showActionFields();
  $("grid-props").hidden = !h.grid;
  if (h.grid) {
    $("grid-name").textContent = "[" + h.grid.section + "]";
    if (document.activeElement !== $("grid-dim")) $("grid-dim").value = h.grid.dim;
    $("cell-letters").textContent = state.cells.length ? state.cells.join("") : "none";
    $("grid-entries").replaceChildren(...h.grid.entries.map((e) => {
      const item = document.createElement("li");
      item.textContent = `${e.key}=${e.action}`;
      return item;
    }));
  }
}

function gotoPages(chosen) {
  const panel = state.model.panels.find((p) => p.name === $("goto-panel").value);
  options($("goto-page"), [...(panel ? panel.pages : []), "Left", "Right"], chosen);
}

function composedAction() {
  const kind = $("action-kind").value;
  if (kind === "launch") return $("launch-file").value + ($("launch-params").value ? "|" + $("launch-params").value : "");
  if (kind === "grid") return "[" + $("grid-section").value + "]";
  const panel = $("goto-panel").value;
  return "#GOTO " + $("goto-page").value + (panel && panel !== state.model.panel ? " " + panel : "");
}

function showActionFields() {
  const kind = $("action-kind").value;
  $("action-launch").hidden = kind !== "launch";
  $("action-goto").hidden = kind !== "goto";
  $("action-grid").hidden = kind !== "grid";
  $("action-preview").textContent = composedAction();
}

// ---- the pointer --------------------------------------------------------

let drag = null;

function point(event) {
  const svg = $("canvas");
  const p = svg.createSVGPoint();
  p.x = event.clientX;
  p.y = event.clientY;
  const at = p.matrixTransform(svg.getScreenCTM().inverse());
  return [Math.round(at.x), Math.round(at.y)];
}

function dragged(d, at) {
  const dx = at[0] - d.start[0];
  const dy = at[1] - d.start[1];
  const r = d.rect.slice();
  if (d.edge === "move") return [r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy];
  if (d.edge.includes("w")) r[0] += dx;
  if (d.edge.includes("e")) r[2] += dx;
  if (d.edge.includes("n")) r[1] += dy;
  if (d.edge.includes("s")) r[3] += dy;
  return [Math.min(r[0], r[2]), Math.min(r[1], r[3]), Math.max(r[0], r[2]), Math.max(r[1], r[3])];
}

function preview(rect) {
  let shown = document.querySelector("#canvas .drawing");
  if (!shown) shown = node("rect", { class: "drawing" }, $("canvas"));
  for (const [key, value] of Object.entries(rectAttributes(rect))) shown.setAttribute(key, value);
}

async function tapAt(at) {
  const { answer } = await call("POST", "/api/tap", { panel: state.panel, page: state.page, x: at[0], y: at[1] });
  state.tap = { ...answer, x: at[0], y: at[1] };
  $("tap").hidden = false;
  $("tap-point").textContent = at.join(",");
  $("tap-does").textContent = answer.found
    ? `Takes ${answer.hotspot === "" ? "no hotspot" : "hotspot " + answer.hotspot}: ${answer.does}.`
    : `Does nothing: ${answer.does}.`;
  $("tap-why").textContent = answer.why;
  $("tap-explanation").textContent = (answer.explanation || []).join("\n");
  render();
}

function onPointerDown(event) {
  if (!state.model || state.busy) return;
  const at = point(event);
  if (state.mode === "tap" || event.altKey) { tapAt(at); return; }
  const svg = $("canvas");
  svg.setPointerCapture(event.pointerId);
  if (state.mode === "draw") { drag = { edge: "new", start: at, rect: [at[0], at[1], at[0], at[1]] }; return; }
  const group = event.target.closest(".hotspot");
  if (!group) { select(""); return; }
  const h = hotspot(group.dataset.id);
  const edge = event.target.dataset.edge || "move";
  drag = { edge, start: at, rect: h.screen.slice(), id: h.id, letter: event.target.dataset.letter, wasSelected: state.selected === h.id };
  if (!drag.wasSelected) select(h.id);
}

function onPointerMove(event) {
  if (!drag) return;
  const at = point(event);
  preview(drag.edge === "new" ? dragged({ ...drag, edge: "se" }, at) : dragged(drag, at));
}

function onPointerUp(event) {
  if (!drag) return;
  const d = drag;
  drag = null;
  const at = point(event);
  const moved = at[0] !== d.start[0] || at[1] !== d.start[1];
  if (d.edge === "new") {
    const rect = dragged({ ...d, edge: "se" }, at);
    if (rect[2] - rect[0] < 2 || rect[3] - rect[1] < 2) { render(); return; }
    state.pending = rect;
    $("new-hotspot").hidden = false;
    $("new-rect").textContent = `screen (${rect[0]},${rect[1]})-(${rect[2]},${rect[3]})`;
    $("new-id").focus();
    $("new-id").select();
    return;
  }
  if (moved) { send({ kind: "rect", id: d.id, screen: dragged(d, at) }); return; }
  if (d.letter && d.wasSelected) {
    state.cells = state.cells.includes(d.letter) ? state.cells.filter((c) => c !== d.letter) : [...state.cells, d.letter].sort();
    render();
  }
}

function onKey(event) {
  if (event.target.closest("input, select, textarea")) return;
  const key = event.key;
  if ((event.ctrlKey || event.metaKey) && key.toLowerCase() === "z") { event.preventDefault(); (event.shiftKey ? redo : undo)(); return; }
  if ((event.ctrlKey || event.metaKey) && key.toLowerCase() === "y") { event.preventDefault(); redo(); return; }
  const h = state.selected && hotspot(state.selected);
  if (!h) return;
  const step = event.shiftKey ? 10 : 1;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (moves[key]) {
    event.preventDefault();
    const [dx, dy] = moves[key];
    send({ kind: "rect", id: h.id, screen: [h.screen[0] + dx, h.screen[1] + dy, h.screen[2] + dx, h.screen[3] + dy] });
  } else if (key === "Delete" || key === "Backspace") {
    event.preventDefault();
    deleteSelected();
  }
}

async function deleteSelected() {
  const id = state.selected;
  if (id && await send({ kind: "delete", id })) select("");
}

// ---- wiring -------------------------------------------------------------

function wire() {
  const svg = $("canvas");
  svg.addEventListener("pointerdown", onPointerDown);
  svg.addEventListener("pointermove", onPointerMove);
  svg.addEventListener("pointerup", onPointerUp);
  document.addEventListener("keydown", onKey);
  for (const radio of document.querySelectorAll("input[name=mode]")) {
    radio.addEventListener("change", () => { state.mode = radio.value; });
  }
  $("panel").addEventListener("change", () => { state.panel = $("panel").value; state.page = ""; state.selected = ""; load("switch"); });
  $("page").addEventListener("change", () => { state.page = $("page").value; load("switch"); });
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("add-page").addEventListener("click", async () => {
    const name = $("new-page").value.trim();
    if (name) await send({ kind: "page", name }, undefined, () => { state.page = name; });
  });
  $("add-hotspot").addEventListener("click", async () => {
    const id = $("new-id").value.trim();
    if (state.pending && await send({ kind: "add", id, screen: state.pending })) {
      state.pending = null;
      $("new-hotspot").hidden = true;
      select(id);
    }
  });
  $("cancel-new").addEventListener("click", () => { state.pending = null; $("new-hotspot").hidden = true; render(); });
  $("set-image").addEventListener("click", () => send({ kind: "image", id: state.selected, value: $("image-value").value }));
  $("null-image").addEventListener("click", () => send({ kind: "image", id: state.selected, value: "null.png" }));
  for (const id of ["action-kind", "launch-file", "launch-params", "goto-page", "grid-section"]) {
    for (const kind of ["input", "change"]) $(id).addEventListener(kind, showActionFields);
  }
  $("goto-panel").addEventListener("change", () => { gotoPages(); showActionFields(); });
  $("set-action").addEventListener("click", () => send({ kind: "action", id: state.selected, value: composedAction() }));
  $("set-dim").addEventListener("click", () => send({ kind: "grid", id: state.selected, key: "dim", value: $("grid-dim").value }));
  $("set-cell").addEventListener("click", () => {
    if (!state.cells.length) { say("click the cells first"); return; }
    send({ kind: "grid", id: state.selected, key: state.cells.join(""), value: $("cell-action").value });
  });
  $("delete-hotspot").addEventListener("click", deleteSelected);
  // A file changed by another program shows here within a few seconds.
  setInterval(() => { if (!state.busy && !drag) load("poll"); }, 2000);
}

wire();
load("start");
