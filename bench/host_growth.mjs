// The browser host under a long run of task changes: `vyn --serve` with a
// list of --tasks tasks takes --updates "update_task" calls one after
// another while --streams event-stream clients read every event. Reports the
// host's resident memory after the first 100 updates and at the end (the
// host must stay flat: nothing it sends is kept), and the median time of one
// "update_task" over HTTP next to the median time of writing the same store
// file's bytes to a temporary file and renaming it, measured interleaved in
// the same run: first without any stream open, then with the streams.
//
// Goal: memory at the end within 10 MB of memory after the first 100
// updates. Exits 1 when it is missed.
//
// usage: node bench/host_growth.mjs [--binary build/vyn] [--tasks 1000] [--updates 10000] [--streams 2]
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import http from "node:http";
import { join } from "node:path";
import { readOptions, startHost } from "./host_process.mjs";

const options = readOptions({ binary: "build/vyn", tasks: 1000, updates: 10000, streams: 2 });
const ready = await startHost(options.binary, "vyn-growth-");
const { home } = ready;
const agent = new http.Agent({ keepAlive: true, maxSockets: 4 });

function invoke(name, args = {}) {
  return new Promise((resolve, reject) => {
    const payload = JSON.stringify(args);
    const outgoing = http.request(
      {
        host: "127.0.0.1",
        port: ready.port,
        method: "POST",
        path: `/invoke/${name}`,
        agent,
        headers: {
          "X-Vyn-Token": ready.token,
          "Content-Type": "application/json",
          "Content-Length": Buffer.byteLength(payload),
        },
      },
      (response) => {
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (chunk) => (text += chunk));
        response.on("end", () => {
          const answer = JSON.parse(text);
          if (!("ok" in answer)) reject(new Error(`${name}: ${text}`));
          else resolve(answer.ok);
        });
      },
    );
    outgoing.on("error", reject);
    outgoing.end(payload);
  });
}

const residentMiB = () => ready.residentMiB();

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

for (let index = 0; index < options.tasks; index += 1) {
  await invoke("create_task", {
    input: { title: `Task number ${index}`, scheduledTime: "09:30", duration: 1500 },
  });
}
const tasks = await invoke("get_tasks");
const id = tasks[Math.floor(tasks.length / 2)].id;
const store = join(home, "com.vyn.productivity", "vyn_store.json");
const floorFile = join(home, "floor.json");

// `count` updates, each followed by a command that changes nothing (the
// cost of a round trip over HTTP) and a write + rename of the store file's
// bytes as they are; `each(index)` runs after every update.
async function updates(count, each = () => {}) {
  const command = [];
  const roundTrip = [];
  const floor = [];
  const bytes = readFileSync(store);
  for (let index = 0; index < count; index += 1) {
    let started = now();
    await invoke("update_task", { input: { id, title: index % 2 ? "Renamed once" : "Renamed twice" } });
    command.push(now() - started);
    started = now();
    await invoke("get_timer_state");
    roundTrip.push(now() - started);
    started = now();
    writeFileSync(`${floorFile}.tmp`, bytes);
    renameSync(`${floorFile}.tmp`, floorFile);
    floor.push(now() - started);
    each(index);
  }
  const [commandMs, roundTripMs, floorMs] = [median(command), median(roundTrip), median(floor)];
  return {
    commandMs,
    roundTripMs,
    floorMs,
    ratio: commandMs / floorMs,
    ratioBeyondRoundTrip: (commandMs - roundTripMs) / floorMs,
  };
}

const quiet = await updates(Math.min(1000, options.updates));

let received = 0;
const streams = [];
for (let index = 0; index < options.streams; index += 1) {
  streams.push(
    await new Promise((resolve, reject) => {
      const outgoing = http.get(
        { host: "127.0.0.1", port: ready.port, path: `/events?token=${ready.token}` },
        (response) => {
          response.on("data", (chunk) => (received += chunk.length));
          resolve(outgoing);
        },
      );
      outgoing.on("error", reject);
    }),
  );
}
let afterFirst100 = null;
let peak = 0;
const listened = await updates(options.updates, (index) => {
  if (index % 100 === 99) {
    const rss = residentMiB();
    peak = Math.max(peak, rss);
    if (afterFirst100 === null) afterFirst100 = rss;
  }
});
const atEnd = residentMiB();
for (const stream of streams) stream.destroy();
const storeBytes = readFileSync(floorFile).length;
await ready.stop();

const growth = atEnd - afterFirst100;
const report = {
  tasks: options.tasks,
  storeKB: Math.round(storeBytes / 1024),
  updates: options.updates,
  streams: options.streams,
  streamedMB: Math.round(received / 1e6),
  withoutStreams: quiet,
  withStreams: listened,
  residentMiB: { afterFirst100, atEnd, growth, peak },
};
console.log(JSON.stringify(report, null, 2));
process.exit(growth <= 10 ? 0 : 1);
