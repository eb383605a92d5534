// The browser host against connections that hold its descriptors: each
// attack runs on a fresh `vyn --serve` and measures what a client with the
// token still gets meanwhile.
//
// - streams: --streams event streams open (with the token), then --commands
//   commands one after another, each announcing one event; how many streams
//   got every event and how long each command took.
// - half-sent: --connections connections that send part of a request head
//   and hold it for --hold seconds; "get_tasks" timed twice a second
//   meanwhile. Then again with every connection the host closes opened
//   again at once, so the crowd never thins.
// - burst: --connections "get_tasks" requests sent at once; how many were
//   answered 200 and when the last answer was in.
// - unauthenticated streams: --connections event-stream requests without
//   the token, held open after their refusal; meanwhile one stream with
//   the token subscribes and a command is timed.
//
// Every request gives up after 10 s (counted as "no answer"). The host runs
// under --descriptors descriptors (soft RLIMIT_NOFILE; 1024 is the usual
// default of a desktop session).
//
// usage: node bench/host_connections.mjs [--binary build/vyn] [--streams 200] [--commands 20]
//          [--connections 1000] [--hold 30] [--descriptors 1024]
import { readFileSync } from "node:fs";
import net from "node:net";
import { readOptions, startHost } from "./host_process.mjs";

const options = readOptions({
  binary: "build/vyn",
  streams: 200,
  commands: 20,
  connections: 1000,
  hold: 30,
  descriptors: 1024,
});
const start = () => startHost(options.binary, "vyn-connections-", { descriptorLimit: options.descriptors });
const kPatienceMs = 10_000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** One request on its own connection: { status (0: none), ms }. */
function request(host, method, path, { token = host.token, body = "" } = {}) {
  return new Promise((resolve) => {
    const started = process.hrtime.bigint();
    const socket = net.connect(host.port, "127.0.0.1");
    let raw = "";
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      socket.destroy();
      const match = /^HTTP\/1\.1 (\d{3})/.exec(raw);
      resolve({ status: match ? Number(match[1]) : 0, ms: Number(process.hrtime.bigint() - started) / 1e6 });
    };
    const timer = setTimeout(finish, kPatienceMs);
    socket.on("connect", () => {
      const tokenLine = token ? `X-Vyn-Token: ${token}\r\n` : "";
      socket.write(
        `${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n${tokenLine}` +
          `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
      );
    });
    socket.setEncoding("latin1");
    socket.on("data", (chunk) => (raw += chunk));
    socket.on("end", finish);
    socket.on("close", finish);
    socket.on("error", finish);
  });
}

/**
 * An event stream that counts the events named `name` it receives. Without
 * a token it is refused, and the connection is still held open: the host's
 * end of it is not closed from here.
 */
function openStream(host, name, token = host.token) {
  const stream = { subscribed: false, closed: false, count: 0, status: 0, socket: null };
  const socket = net.connect({ host: "127.0.0.1", port: host.port, allowHalfOpen: !token }, () => {
    const query = token ? `?token=${token}` : "";
    socket.write(`GET /events${query} HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n\r\n`);
  });
  let text = "";
  socket.setEncoding("latin1");
  socket.on("data", (chunk) => {
    text += chunk;
    if (!stream.status) {
      const match = /^HTTP\/1\.1 (\d{3})/.exec(text);
      if (match) stream.status = Number(match[1]);
    }
    if (!stream.subscribed && text.includes(": subscribed")) stream.subscribed = true;
    // Counts whole events and keeps only the unfinished tail.
    const marker = `event: ${name}\n`;
    for (let at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) stream.count += 1;
    text = text.slice(Math.max(0, text.length - marker.length + 1));
  });
  socket.on("close", () => (stream.closed = true));
  socket.on("error", () => {});
  stream.socket = socket;
  return stream;
}

async function waitUntil(condition, ms) {
  const deadline = Date.now() + ms;
  while (!condition() && Date.now() < deadline) await sleep(20);
  return condition();
}

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return null;
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1] };
};

async function streamsAttack() {
  const host = await start();
  const streams = Array.from({ length: options.streams }, () => openStream(host, "quick_note:opened"));
  await waitUntil(() => streams.every((stream) => stream.subscribed || stream.closed), kPatienceMs);
  const subscribed = streams.filter((stream) => stream.subscribed).length;
  const latencies = [];
  let answered = 0;
  for (let index = 0; index < options.commands; index += 1) {
    const reply = await request(host, "POST", "/invoke/open_quick_note_window", { body: "{}" });
    if (reply.status === 200) answered += 1;
    latencies.push(reply.ms);
  }
  await waitUntil(() => streams.every((stream) => stream.count >= answered || stream.closed), 2000);
  const after = await request(host, "POST", "/invoke/get_tasks", { body: "{}" });
  const result = {
    streams: options.streams,
    subscribed,
    commandsAnswered: answered,
    streamsWithEveryEvent: streams.filter((stream) => stream.count === options.commands).length,
    commandMs: summary(latencies),
    getTasksAfter: after,
  };
  for (const stream of streams) stream.socket.destroy();
  await host.stop();
  return result;
}

/** CPU seconds the process has used (user + system). */
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

async function halfSentAttack({ reopen }) {
  const host = await start();
  let holding = true;
  let closedByHost = 0;
  const held = new Set();
  const hold = () => {
    const socket = net.connect(host.port, "127.0.0.1", () => {
      socket.write(`POST /invoke/get_tasks HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nContent-Le`);
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      held.delete(socket);
      if (!holding) return;
      closedByHost += 1;
      if (reopen) hold();
    });
    socket.resume();
    held.add(socket);
  };
  const residentBefore = host.residentMiB();
  const cpuBefore = cpuSeconds(host.host.pid);
  for (let index = 0; index < options.connections; index += 1) hold();
  await sleep(500);
  let residentPeak = host.residentMiB();
  const latencies = [];
  const failures = [];
  const started = Date.now();
  const deadline = started + options.hold * 1000;
  while (Date.now() < deadline) {
    const reply = await request(host, "POST", "/invoke/get_tasks", { body: "{}" });
    if (reply.status === 200) latencies.push(reply.ms);
    else failures.push(reply.status);
    residentPeak = Math.max(residentPeak, host.residentMiB());
    await sleep(500);
  }
  const cpu = cpuSeconds(host.host.pid) - cpuBefore;
  holding = false;
  for (const socket of held) socket.destroy();
  await host.stop();
  return {
    connections: options.connections,
    reopenedWhenClosed: reopen,
    holdSeconds: options.hold,
    getTasks: latencies.length,
    getTasksFailed: failures.length,
    getTasksMs: summary(latencies),
    heldConnectionsClosedByHost: closedByHost,
    hostCpuPercent: (100 * cpu) / ((Date.now() - started + 500) / 1000),
    residentMiB: { before: residentBefore, peakWhileHeld: residentPeak },
  };
}

async function burstAttack() {
  const host = await start();
  const started = process.hrtime.bigint();
  const replies = await Promise.all(
    Array.from({ length: options.connections }, () => request(host, "POST", "/invoke/get_tasks", { body: "{}" })),
  );
  const allMs = Number(process.hrtime.bigint() - started) / 1e6;
  await host.stop();
  const statuses = {};
  for (const reply of replies) statuses[reply.status] = (statuses[reply.status] ?? 0) + 1;
  return {
    requests: options.connections,
    statuses,
    lastAnswerMs: allMs,
    answerMs: summary(replies.filter((reply) => reply.status === 200).map((reply) => reply.ms)),
  };
}

async function unauthenticatedStreamsAttack() {
  const host = await start();
  const foreign = Array.from({ length: options.connections }, () => openStream(host, "quick_note:opened", ""));
  await sleep(200);
  // While the crowd is still being answered.
  const started = process.hrtime.bigint();
  const own = openStream(host, "quick_note:opened");
  await waitUntil(() => own.subscribed || own.closed, kPatienceMs);
  const subscribedMs = Number(process.hrtime.bigint() - started) / 1e6;
  const reply = await request(host, "POST", "/invoke/open_quick_note_window", { body: "{}" });
  await waitUntil(() => own.count >= 1, 2000);
  await waitUntil(() => foreign.every((stream) => stream.status || stream.closed), kPatienceMs);
  const statuses = {};
  for (const stream of foreign) statuses[stream.status] = (statuses[stream.status] ?? 0) + 1;
  const result = {
    attempts: options.connections,
    statuses,
    ownStreamSubscribed: own.subscribed,
    ownStreamSubscribedMs: subscribedMs,
    ownStreamEvents: own.count,
    command: reply,
  };
  for (const stream of [...foreign, own]) stream.socket.destroy();
  await host.stop();
  return result;
}

const report = {
  streams: await streamsAttack(),
  halfSent: await halfSentAttack({ reopen: false }),
  halfSentReopened: await halfSentAttack({ reopen: true }),
  burst: await burstAttack(),
  unauthenticatedStreams: await unauthenticatedStreamsAttack(),
};
console.log(JSON.stringify(report, (key, value) => (typeof value === "number" ? Math.round(value * 10) / 10 : value), 2));
