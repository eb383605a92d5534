// Helpers of the accessibility suites: an axe-core scan of a page, the check
// that the keyboard focus is visible (an outline of at least 3:1 against what
// lies behind it), and a fixed moment with a day plan around it, so what the
// views show never depends on the machine's clock.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The rule sets of the scan: WCAG 2.0 and 2.1 at levels A and AA, and axe's best practices. */
export const scanTags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"];

export interface Finding {
  rule: string;
  impact: string;
  nodes: number;
  /** The first few offending elements and what axe says about them. */
  examples: string[];
}

/** Runs axe-core over the whole page; answers its violations. */
export async function scanPage(page: Page): Promise<Finding[]> {
  // Evaluated rather than added as a script tag: the page's content policy
  // admits no inline script, and evaluation is not subject to it.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  return page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: { run: (...args: unknown[]) => Promise<any> } }).axe;
    const result = await axe.run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
    return result.violations.map((violation: any) => ({
      rule: violation.id,
      impact: violation.impact ?? "unknown",
      nodes: violation.nodes.length,
      examples: violation.nodes
        .slice(0, 3)
        .map(
          (node: any) =>
            `${node.target.join(" ")} ${(node.html ?? "").slice(0, 80)}: ${node.failureSummary?.split("\n").slice(1).join(" ")}`,
        ),
    }));
  }, scanTags);
}

export const blocking = (findings: readonly Finding[]) =>
  findings.filter((finding) => finding.impact === "serious" || finding.impact === "critical");

export interface FocusReport {
  /** What has the focus: tag, role and name, "body" when nothing. */
  element: string;
  /** Its accessible name as the page gives it (aria-label, title, placeholder or text). */
  name: string;
  /** The element whose outline shows the focus (the focused one or a frame around it). */
  ringOn: string | null;
  /** Contrast of the outline against the background behind it. */
  contrast: number;
  width: number;
}

/**
 * Where the keyboard focus is and how it shows. The ring is the outline of
 * the focused element or of the nearest of its three closest ancestors that
 * draws one (a field inside a card rings the card).
 */
export async function focusReport(page: Page): Promise<FocusReport> {
  return page.evaluate(() => {
    const parse = (text: string): [number, number, number, number] | null => {
      const match = /rgba?\(([^)]+)\)/.exec(text);
      if (!match) return null;
      const parts = match[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return [parts[0], parts[1], parts[2], parts[3] ?? 1];
    };
    const luminance = ([r, g, b]: number[]) => {
      const channel = (value: number) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const over = (top: number[], bottom: number[]) => {
      const alpha = top[3];
      return [0, 1, 2].map((i) => top[i] * alpha + bottom[i] * (1 - alpha)).concat(1);
    };
    // The colour behind an element: its own and its ancestors' backgrounds, composed.
    const backdrop = (element: Element | null): number[] => {
      const layers: number[][] = [];
      for (let at = element; at; at = at.parentElement) {
        const colour = parse(getComputedStyle(at).backgroundColor);
        if (colour && colour[3] > 0) {
          layers.push(colour);
          if (colour[3] >= 1) break;
        }
      }
      const dark = document.documentElement.classList.contains("dark");
      let result = dark ? [13, 13, 14, 1] : [245, 245, 247, 1];
      for (const layer of layers.reverse()) result = over(layer, result);
      return result;
    };
    const nameOf = (element: Element) =>
      element.getAttribute("aria-label") ??
      element.getAttribute("title") ??
      element.getAttribute("placeholder") ??
      (element.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, 60);
    const describe = (element: Element) =>
      `${element.tagName.toLowerCase()}${element.getAttribute("role") ? `[${element.getAttribute("role")}]` : ""} "${nameOf(element)}"`;
    const active = document.activeElement;
    if (!active || active === document.body || active === document.documentElement) {
      return { element: "body", name: "", ringOn: null, contrast: 0, width: 0 };
    }
    const name = nameOf(active);
    let ring: Element | null = null;
    let at: Element | null = active;
    for (let depth = 0; at && depth < 4; depth += 1, at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0) {
        ring = at;
        break;
      }
    }
    if (!ring) return { element: describe(active), name, ringOn: null, contrast: 0, width: 0 };
    const style = getComputedStyle(ring);
    const colour = parse(style.outlineColor) ?? [0, 0, 0, 1];
    // A ring drawn outside the element lies on its parent's background.
    const behind = backdrop(parseFloat(style.outlineOffset) >= 0 ? ring.parentElement : ring);
    const ringColour = over(colour, behind);
    const [light, darkSide] = [luminance(ringColour), luminance(behind)].sort((a, b) => b - a);
    return {
      element: describe(active),
      name,
      ringOn: describe(ring),
      contrast: Math.round(((light + 0.05) / (darkSide + 0.05)) * 100) / 100,
      width: parseFloat(style.outlineWidth),
    };
  });
}

/** Fails unless something has the focus and shows it with a ring of 2px and 3:1 or more. */
export async function expectFocusVisible(page: Page, step: string): Promise<FocusReport> {
  const report = await focusReport(page);
  const problem =
    report.element === "body"
      ? "the focus is on the page"
      : report.ringOn === null
        ? `${report.element} shows no focus ring`
        : report.contrast < 3 || report.width < 2
          ? `the ring of ${report.element} is ${report.width}px at ${report.contrast}:1`
          : null;
  if (problem) throw new Error(`${step}: ${problem}`);
  return report;
}

/**
 * Presses Tab (or Shift+Tab) until the focused element's name matches, the
 * focus visible at every stop; fails after `most` presses.
 */
export async function tabTo(
  page: Page,
  name: string | RegExp,
  options: { backwards?: boolean; most?: number } = {},
): Promise<FocusReport> {
  const matches = (text: string) => (typeof name === "string" ? text === name : name.test(text));
  const seen: string[] = [];
  for (let press = 0; press < (options.most ?? 40); press += 1) {
    await page.keyboard.press(options.backwards ? "Shift+Tab" : "Tab");
    const report = await expectFocusVisible(page, `Tab stop ${press + 1} on the way to ${name}`);
    seen.push(report.name);
    if (matches(report.name)) return report;
  }
  throw new Error(`no Tab stop named ${name}; passed ${seen.join(" | ")}`);
}

/** The name of what has the focus now. */
export async function focusedName(page: Page): Promise<string> {
  return (await focusReport(page)).name;
}

/**
 * Records every message the page's live region shows, in order, from before
 * the page's own script runs; read them with `announcements`.
 */
export async function recordAnnouncements(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const said: string[] = [];
    (window as unknown as { __announcements: string[] }).__announcements = said;
    let last: Element | null = null;
    new MutationObserver(() => {
      const message = document.querySelector("[data-live-region]")?.firstElementChild ?? null;
      if (message && message !== last) said.push(message.textContent ?? "");
      last = message;
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

export function announcements(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __announcements?: string[] }).__announcements ?? []);
}

// --- A fixed moment and the data around it ------------------------------------

export const zone = "Europe/Berlin";
/** Wednesday, March 4, 2026, 10:00 in Berlin. */
export const moment = Date.parse("2026-03-04T10:00:00+01:00");
const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;

let counter = 0;
function id(): string {
  counter += 1;
  return `00000000-0000-4000-8000-${String(counter).padStart(12, "0")}`;
}

interface StoredTask {
  id: string;
  title: string;
  scheduledTime: string | null;
  scheduledDate: string | null;
  duration: number;
  createdAt: number;
  completedAt: number | null;
  status: "pending" | "completed";
}

function task(title: string, fields: Partial<StoredTask>): StoredTask {
  return {
    id: id(),
    title,
    scheduledTime: null,
    scheduledDate: "2026-03-04",
    duration: 1500,
    createdAt: moment - 2 * hour,
    completedAt: null,
    status: "pending",
    ...fields,
  };
}

/** A day plan of every kind of row: now, later, passed, anytime, done today, carried over, done earlier. */
export const plannedTasks: StoredTask[] = [
  task("Review pull requests", { scheduledTime: "09:50" }),
  task("Write the weekly report", { scheduledTime: "11:30", duration: 5400 }),
  task("Morning standup", { scheduledTime: "08:00", duration: 900 }),
  task("Read about typography", { duration: 1800 }),
  task("Call the bank", { scheduledTime: "09:00", status: "completed", completedAt: moment - hour }),
  task("Send the invoices", { scheduledDate: "2026-03-02", createdAt: moment - 2 * day }),
  task("Plan the sprint", {
    scheduledDate: "2026-03-02",
    createdAt: moment - 2 * day,
    status: "completed",
    completedAt: moment - 2 * day + hour,
  }),
];

function sessions() {
  const list = [];
  for (let back = 1; back <= 6; back += 1) {
    const start = moment - back * day;
    list.push({
      taskId: plannedTasks[0].id,
      taskTitle: "Review pull requests",
      startTime: start,
      endTime: start + 1500_000,
      focusedSecs: 1500 - back * 60,
      outcome: "completed",
    });
  }
  list.push({
    taskId: plannedTasks[2].id,
    taskTitle: "Morning standup",
    startTime: moment - 2 * hour,
    endTime: moment - 2 * hour + 900_000,
    focusedSecs: 900,
    outcome: "stopped",
  });
  return list;
}

function clipboardItems() {
  const items = [
    ["Please summarise this thread in three bullet points and list the open questions.", "Prompts", 2 * minute],
    ["git rebase -i origin/main", "Commands", 5 * minute],
    ["https://www.example.com/docs/getting-started", "Links", 40 * minute],
    ["team@example.com", "Emails", 3 * hour],
    ["Meeting notes:\nship on Friday,\nreview on Monday", "Text", 2 * day],
    ["npm run build -- --watch", "Commands", 3 * day],
  ] as const;
  return items.map(([content, category, age]) => ({
    id: id(),
    content,
    category,
    createdAt: moment - age,
    charCount: [...content].length,
    preview: content.replace(/\s+/g, " ").slice(0, 100),
  }));
}

/** The data folder of the scans and keyboard walks. */
export function plannedData(): Record<string, string> {
  return {
    "vyn_store.json": JSON.stringify(
      { tasks: plannedTasks, activeTaskId: null, timerState: null, floatingWindowPosition: null, lastSaved: 0 },
      null,
      2,
    ),
    "focus_sessions.json": JSON.stringify({ sessions: sessions() }, null, 2),
    "clipboard.json": JSON.stringify(clipboardItems(), null, 2),
  };
}

/** Page options that put the page at the fixed moment, in its zone, its live region recorded. */
export const atMoment = {
  timezoneId: zone,
  beforeLoad: async (page: Page) => {
    await page.clock.install({ time: moment });
    await recordAnnouncements(page);
  },
};
