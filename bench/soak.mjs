// Soak benchmark of the browser host: `vyn --serve` under ten minutes of
// mixed commands from several concurrent clients, with event-stream readers
// open the whole time and streams that subscribe and never read (a fresh one
// every 30 s, each dropped by the host once it falls behind). Reports the
// latency of every command (p50, p99, max) and the host's resident memory
// after the first minute and at the end.
//
// Goals: memory at the end within 20 MB of memory after the first minute;
// p99 command latency at most 100 ms. Exits 1 when a goal is missed.
//
// usage: node bench/soak.mjs [--binary build/vyn] [--minutes 10] [--clients 4] [--streams 3]
import http from "node:http";
import net from "node:net";
import { readOptions, startHost } from "./host_process.mjs";

const options = readOptions({ binary: "build/vyn", minutes: 10, clients: 4, streams: 3 });
const ready = await startHost(options.binary, "vyn-soak-");
const agent = new http.Agent({ keepAlive: false, maxSockets: 64 });

function request(method, path, body) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? "" : JSON.stringify(body);
    const started = process.hrtime.bigint();
    const outgoing = http.request(
      {
        host: "127.0.0.1",
        port: ready.port,
        method,
        path,
        agent,
        headers: { "X-Vyn-Token": ready.token, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(payload) },
      },
      (response) => {
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (chunk) => (text += chunk));
        response.on("end", () => {
          const ms = Number(process.hrtime.bigint() - started) / 1e6;
          resolve({ status: response.statusCode, text, ms });
        });
      },
    );
    outgoing.on("error", reject);
    outgoing.end(payload);
  });
}

const latencies = [];
// The commands slower than half a second: what they were and when.
const slowest = [];
const failures = new Map();
async function invoke(name, args = {}) {
  const reply = await request("POST", `/invoke/${name}`, args);
  latencies.push(reply.ms);
  if (reply.ms > 500) slowest.push({ name, ms: Math.round(reply.ms), second: Math.round((Date.now() - started) / 1000) });
  const answer = JSON.parse(reply.text);
  if (!("ok" in answer)) {
    // Clients race each other (two delete the same task): the first error of
    // each command is kept to show what kind they are.
    const failure = failures.get(name) ?? { count: 0, first: JSON.stringify(answer).slice(0, 120) };
    failure.count += 1;
    failures.set(name, failure);
  }
  return answer.ok;
}

// --- Event streams -------------------------------------------------------------
const streamCounts = [];
let readerReconnects = 0;
const readerReconnectTimes = [];
function openReader(index) {
  streamCounts[index] ??= 0;
  http.get(
    { host: "127.0.0.1", port: ready.port, path: `/events?token=${ready.token}`, agent },
    (response) => {
      response.setEncoding("utf8");
      response.on("data", (chunk) => (streamCounts[index] += (chunk.match(/^event: /gm) ?? []).length));
      // "close" also comes when the host cut the stream off, where "end"
      // does not.
      response.on("close", () => {
        if (!running) return;
        readerReconnects += 1;
        readerReconnectTimes.push(Math.round((Date.now() - started) / 1000));
        openReader(index);
      });
    },
  ).on("error", () => {});
}
// A stalled reader is never told it was dropped (it does not read, so it
// never sees the end of its stream): a fresh one subscribes every 30 s, so
// one is stalling the host at any time; the client lets go of the oldest.
const stalledSockets = [];
function openStalled() {
  const socket = net.connect(ready.port, "127.0.0.1", () => {
    socket.write(`GET /events?token=${ready.token} HTTP/1.1\r\nHost: 127.0.0.1:${ready.port}\r\n\r\n`);
    // Never reads again: the kernel's buffers fill, then the host's queue.
    socket.pause();
  });
  socket.on("error", () => {});
  stalledSockets.push(socket);
  if (stalledSockets.length > 4) stalledSockets.shift().destroy();
}

// --- Mixed commands --------------------------------------------------------------
const words = "focus plan write review note clip link task timer draft ship read think test build".split(" ");
const text = (count) => Array.from({ length: count }, () => words[Math.floor(Math.random() * words.length)]).join(" ");
const pick = (list) => list[Math.floor(Math.random() * list.length)];

async function step() {
  const roll = Math.random();
  if (roll < 0.12) {
    const tasks = await invoke("get_tasks");
    if (tasks.length > 40) await invoke("delete_task", { id: tasks[0].id });
    else await invoke("create_task", { input: { title: text(5 + Math.floor(Math.random() * 200)), duration: 1500 } });
  } else if (roll < 0.3) {
    await invoke("get_tasks");
  } else if (roll < 0.4) {
    const tasks = await invoke("get_tasks");
    if (tasks.length) await invoke("update_task", { input: { id: pick(tasks).id, title: text(8) } });
  } else if (roll < 0.45) {
    const tasks = await invoke("get_tasks");
    const task = tasks.length ? pick(tasks) : null;
    if (task) await invoke(task.status === "completed" ? "restore_task" : "complete_task", { id: task.id });
  } else if (roll < 0.5) {
    const tasks = (await invoke("get_tasks")).filter((task) => task.status === "pending");
    const state = await invoke("get_timer_state");
    if (state && state.status !== "idle" && state.status !== "completed") await invoke("stop_timer");
    else if (tasks.length) await invoke("start_timer", { input: { taskId: pick(tasks).id, duration: 1500 } });
  } else if (roll < 0.6) {
    const notes = await invoke("list_notes");
    if (notes.length > 30) await invoke("delete_note", { id: notes[notes.length - 1].id });
    else await invoke("create_note", { input: { title: text(3), content: text(200 + Math.floor(Math.random() * 3000)) } });
  } else if (roll < 0.7) {
    const notes = await invoke("list_notes");
    if (notes.length) {
      const note = pick(notes);
      await invoke("read_note", { id: note.id });
      await invoke("update_note", { input: { id: note.id, content: text(300) } });
    }
  } else if (roll < 0.78) {
    await invoke("search_notes", { query: pick(words) });
  } else if (roll < 0.88) {
    await request("POST", "/shell/clipboard", { text: `${text(6)} ${Date.now()}` });
    await invoke("get_clipboard_history", { query: pick(words) });
  } else if (roll < 0.94) {
    await invoke("get_clipboard_history");
  } else {
    await request("POST", "/emit/app:theme_changed", pick(["light", "dark", "system"]));
    await invoke("toggle_floating_window");
  }
}

const residentMiB = () => ready.residentMiB();

let running = true;
for (let index = 0; index < options.streams; index += 1) openReader(index);
openStalled();
const stalledTimer = setInterval(openStalled, 30_000);
const durationMs = options.minutes * 60_000;
const started = Date.now();
let afterFirstMinute = null;
let peak = 0;
let firstMinuteCount = 0;
const sampler = setInterval(() => {
  const rss = residentMiB();
  peak = Math.max(peak, rss);
  if (afterFirstMinute === null && Date.now() - started >= 60_000) {
    afterFirstMinute = rss;
    firstMinuteCount = latencies.length;
  }
}, 1000);
const workers = Array.from({ length: options.clients }, async () => {
  while (Date.now() - started < durationMs) await step();
});
await Promise.all(workers);
running = false;
clearInterval(sampler);
const atEnd = residentMiB();
clearInterval(stalledTimer);
for (const socket of stalledSockets) socket.destroy();
await ready.stop();

const sorted = [...latencies].sort((a, b) => a - b);
const percentile = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const growth = atEnd - (afterFirstMinute ?? atEnd);
const report = {
  minutes: options.minutes,
  clients: options.clients,
  commands: latencies.length,
  commandsPerSecond: Math.round(latencies.length / (durationMs / 1000)),
  latencyMs: {
    p50: percentile(50),
    p90: percentile(90),
    p99: percentile(99),
    p999: percentile(99.9),
    max: sorted[sorted.length - 1],
    over100: sorted.filter((ms) => ms > 100).length,
    over500: sorted.filter((ms) => ms > 500).length,
  },
  residentMiB: { afterFirstMinute, atEnd, growth, peak },
  eventsPerReadingStream: streamCounts,
  readingStreamReconnects: readerReconnects,
  readingStreamReconnectSeconds: readerReconnectTimes.slice(0, 20),
  stalledStreamsOpened: Math.floor(durationMs / 30_000) + 1,
  slowestCommands: [...slowest].sort((a, b) => b.ms - a.ms).slice(0, 8),
  failedCommands: Object.fromEntries(failures),
  commandsInFirstMinute: firstMinuteCount,
};
console.log(JSON.stringify(report, (key, value) => (typeof value === "number" ? Math.round(value * 10) / 10 : value), 2));
const met = report.latencyMs.p99 <= 100 && growth <= 20;
console.log(met ? "goals met" : "GOALS MISSED");
process.exit(met ? 0 : 1);
