// Starts a real `vyn --serve` on a temporary data folder and drives Debian's
// Chromium against it. Every request the pages make is recorded, so a test
// can prove that nothing leaves 127.0.0.1.
//
// No test sees the machine's date, time of day or time zone: each core runs
// in `zone` on a clock that starts at a chosen instant (`defaultStart` unless
// the test picks one) and runs at normal speed, and every page runs in
// `zone` on a Playwright clock started at the time of the core it opens.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";

const readyLine = /Vyn is serving at (http:\/\/127\.0\.0\.1:\d+\/)#token=([^\s]+)/;

/** The time zone of every core and page: west of Greenwich, so evenings are already tomorrow in UTC. */
export const zone = "America/Los_Angeles";

/** The instant a core starts at unless the test chooses one: Wednesday, March 4, 2026, 10:15 in `zone`. */
export const defaultStart = Date.parse("2026-03-04T10:15:00-08:00");

const dateParts = new Intl.DateTimeFormat("en-CA", {
  timeZone: zone,
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

function localParts(ms: number): Record<string, string> {
  return Object.fromEntries(dateParts.formatToParts(new Date(ms)).map((part) => [part.type, part.value]));
}

/** "YYYY-MM-DD" of an instant in `zone`. */
export function localDate(ms: number): string {
  const parts = localParts(ms);
  return `${parts.year}-${parts.month}-${parts.day}`;
}

/** "HH:MM" (24-hour) of an instant in `zone`. */
export function localClock(ms: number): string {
  const parts = localParts(ms);
  return `${parts.hour}:${parts.minute}`;
}

/** Running cores by their address, so a page runs on the clock of the core it opens. */
const runningCores = new Map<string, Core>();

export interface Core {
  base: string;
  token: string;
  dataHome: string;
  /** The time on the core's clock now, in ms since the epoch (within its start-up time). */
  now(): number;
  url(label?: string): string;
  invoke<T = unknown>(name: string, args?: object): Promise<T>;
  shell(): Promise<unknown>;
  /** Ends the process; the data folder stays (for a restart over it). */
  kill(): Promise<void>;
  /** Ends the process and removes a data folder this core made. */
  stop(): Promise<void>;
}

/** Files to put in the data folder before the core starts, by name. */
export type DataFiles = Record<string, string>;

export interface CoreOptions {
  /** A data folder to start over (a restart), left in place afterwards. */
  dataHome?: string;
  /** The instant the core's clock starts at; `defaultStart` when absent. */
  clockStart?: number;
  /** Added to the core's environment (VYN_SIMULATED_DESKTOP…). */
  env?: Record<string, string>;
}

/**
 * Starts `vyn --serve` over a fresh temporary data folder holding `files`, or
 * over `options.dataHome` (a restart), which it then leaves in place;
 * `options.env` adds to its environment (VYN_SIMULATED_DESKTOP…).
 */
export async function startCore(files: DataFiles = {}, options: CoreOptions = {}): Promise<Core> {
  const binary = process.env.VYN_BINARY ?? fileURLToPath(new URL("../../build/vyn", import.meta.url));
  const ownsData = options.dataHome === undefined;
  const dataHome = options.dataHome ?? mkdtempSync(join(tmpdir(), "vyn-e2e-data-"));
  const dataFolder = join(dataHome, "com.vyn.productivity");
  mkdirSync(dataFolder, { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(dataFolder, name), text);
  const clockStart = options.clockStart ?? defaultStart;
  // Read before the core starts its clock, so `now()` is never behind it.
  const spawnedAt = performance.now();
  const child = spawn(binary, ["--serve", "--clock-start", String(Math.round(clockStart))], {
    env: { ...process.env, ...options.env, XDG_DATA_HOME: dataHome, TZ: zone },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errorText = "";
  child.stderr!.on("data", (chunk: Buffer) => (errorText += chunk.toString()));

  const { base, token } = await new Promise<{ base: string; token: string }>((resolve, reject) => {
    let output = "";
    const timer = setTimeout(() => {
      reject(new Error(`vyn --serve printed no ready line:\n${output}\n${errorText}`));
    }, 20_000);
    child.stdout!.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const match = readyLine.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({ base: match[1], token: match[2] });
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`vyn --serve exited with ${code}:\n${output}\n${errorText}`));
    });
  });

  const post = async (path: string, body: unknown) => {
    const response = await fetch(new URL(path, base), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Vyn-Token": token },
      body: JSON.stringify(body),
    });
    return response.json() as Promise<Record<string, unknown>>;
  };

  const core: Core = {
    base,
    token,
    dataHome,
    now: () => clockStart + Math.round(performance.now() - spawnedAt),
    url: (label?: string) => `${base}${label ? `?window=${label}` : ""}#token=${token}`,
    async invoke<T>(name: string, args: object = {}) {
      const envelope = await post(`invoke/${name}`, args);
      if (!("ok" in envelope)) throw new Error(`${name} failed: ${JSON.stringify(envelope)}`);
      return envelope.ok as T;
    },
    async shell() {
      const response = await fetch(new URL("shell", base), { headers: { "X-Vyn-Token": token } });
      return response.json();
    },
    kill: () => {
      runningCores.delete(base);
      return stopProcess(child);
    },
    stop: () => {
      runningCores.delete(base);
      return stopProcess(child).finally(() => {
        if (ownsData) rmSync(dataHome, { recursive: true, force: true });
      });
    },
  };
  runningCores.set(base, core);
  return core;
}

function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

export interface PageOptions {
  colorScheme?: "light" | "dark";
  /** The page's local time zone; `zone` when absent. */
  timezoneId?: string;
  /** Runs before the page loads (after its clock is installed). */
  beforeLoad?: (page: Page) => Promise<void>;
}

export interface Session {
  browser: Browser;
  /** Every URL any page asked for. */
  requests: string[];
  /** Console errors and page errors, for the failure message. */
  problems: string[];
  newPage(url: string, options?: PageOptions): Promise<Page>;
  close(): Promise<void>;
}

/**
 * Launches Chromium with a fresh profile (Playwright makes a new temporary
 * user-data directory for every launch) and no background networking.
 */
export async function launchBrowser(): Promise<Session> {
  const browser = await chromium.launch({
    executablePath: process.env.VYN_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const requests: string[] = [];
  const problems: string[] = [];
  const contexts: BrowserContext[] = [];
  return {
    browser,
    requests,
    problems,
    async newPage(url, options = {}) {
      // Each page gets its own context, as each window of the desktop has its
      // own web view; they meet only through the core.
      const context = await browser.newContext({
        viewport: { width: 1000, height: 720 },
        colorScheme: options.colorScheme ?? "light",
        locale: "en-US",
        timezoneId: options.timezoneId ?? zone,
      });
      contexts.push(context);
      context.on("request", (request) => requests.push(request.url()));
      const page = await context.newPage();
      retryRefusedCaptures(page);
      page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
      page.on("console", (message) => {
        if (message.type() === "error") problems.push(`console: ${message.text()}`);
      });
      // The page's clock starts at the time of the core it opens and runs at
      // normal speed; a test can still move it (runFor, pauseAt).
      const core = coreServing(url);
      if (!core) throw new Error(`no core serves ${url}, so the page has no clock to follow`);
      await page.clock.install({ time: core.now() });
      if (options.beforeLoad) await options.beforeLoad(page);
      await page.goto(url);
      return page;
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close();
    },
  };
}

/**
 * Chromium now and then refuses a capture on a loaded machine ("Unable to
 * capture screenshot", at once, not after a wait) and takes the same picture
 * when asked again a moment later: such a refusal is asked again, twice.
 */
function retryRefusedCaptures(page: Page): void {
  const capture = page.screenshot.bind(page);
  page.screenshot = async (options?: Parameters<Page["screenshot"]>[0]) => {
    for (let attempt = 1; ; attempt++) {
      try {
        return await capture(options);
      } catch (error) {
        if (attempt >= 3 || !String(error).includes("Unable to capture screenshot")) throw error;
        console.warn(`Chromium refused screenshot ${options?.path ?? ""} (attempt ${attempt}); asking again`);
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    }
  };
}

function coreServing(url: string): Core | undefined {
  for (const [base, core] of runningCores) if (url.startsWith(base)) return core;
  return undefined;
}

/** The requests that went anywhere but the core on 127.0.0.1. */
export function outsideRequests(requests: readonly string[]): string[] {
  return requests.filter((url) => {
    const parsed = new URL(url);
    if (parsed.protocol === "data:" || parsed.protocol === "blob:") return false;
    return parsed.hostname !== "127.0.0.1";
  });
}

/** The "HH:MM" in `zone` a number of minutes from the core's now. */
export function clockIn(core: Core, minutes: number): string {
  return localClock(core.now() + minutes * 60_000);
}

/**
 * Registers the hooks every suite uses: one browser for the file, a fresh
 * core on an empty data folder for each test, and after each test the check
 * that no page request left 127.0.0.1.
 */
export function useCoreAndBrowser(): {
  core: () => Core;
  session: () => Session;
  /** Replaces this test's core by one started over a data folder holding `files`. */
  restartCore: (files: DataFiles, options?: Pick<CoreOptions, "clockStart">) => Promise<Core>;
} {
  let core: Core | undefined;
  let session: Session | undefined;
  beforeAll(async () => {
    session = await launchBrowser();
  });
  afterAll(async () => {
    await session?.close();
  });
  beforeEach(async () => {
    core = await startCore();
  });
  afterEach(async () => {
    await core?.stop();
    expect(outsideRequests(session!.requests), "requests that left 127.0.0.1").toEqual([]);
    const pageErrors = session!.problems.filter((problem) => problem.startsWith("pageerror"));
    expect(pageErrors, "uncaught errors in the pages").toEqual([]);
  });
  return {
    core: () => core!,
    session: () => session!,
    async restartCore(files, options = {}) {
      await core?.stop();
      core = await startCore(files, options);
      return core;
    },
  };
}

/**
 * Whether the core built here implements a command. Suites for a part of the
 * core that another change is still bringing ask this once, so they run as
 * soon as the command exists and skip (rather than fail) only while it
 * answers "not implemented yet"; any other answer counts as implemented.
 */
export async function coreImplements(command: string, args: object = {}): Promise<boolean> {
  const core = await startCore();
  try {
    await core.invoke(command, args);
    return true;
  } catch (error) {
    return !String((error as Error).message).includes("not implemented yet");
  } finally {
    await core.stop();
  }
}
