// Pure rules shared by the clipboard panel and the history workspace: the
// filters and how a list is filtered, counted and grouped, and the texts of
// times, link hosts and one-line contents.
import type { ClipboardItem } from "../../models/clipboard";

/** The filters in their order; position + 1 is the panel's number key. */
export const clipboardFilters = ["All", "Prompts", "Commands", "Links", "Emails", "Text", "Images"] as const;
export type ClipboardFilter = (typeof clipboardFilters)[number];

/** An item whose category was emptied counts as plain text. */
export function categoryOf(item: Pick<ClipboardItem, "category">): string {
  return item.category || "Text";
}

/** Trims Unicode white space and lower-cases, as searches compare. */
export function searchKey(text: string): string {
  return text.trim().toLowerCase();
}

/**
 * The items of a filter ("All" keeps every one) whose content, category or
 * text recognised in its picture holds the search text, all compared
 * lower-cased; order is kept.
 */
export function filterItems(
  items: readonly ClipboardItem[],
  filter: string,
  search: string,
): ClipboardItem[] {
  const query = searchKey(search);
  return items.filter((item) => {
    if (filter !== "All" && categoryOf(item) !== filter) return false;
    if (!query) return true;
    return (
      item.content.toLowerCase().includes(query) ||
      (item.category ?? "").toLowerCase().includes(query) ||
      (item.image?.recognizedText ?? "").toLowerCase().includes(query)
    );
  });
}

/** How many items each filter holds, over the whole list. */
export function filterCounts(items: readonly ClipboardItem[]): Record<ClipboardFilter, number> {
  const counts = Object.fromEntries(clipboardFilters.map((filter) => [filter, 0])) as Record<
    ClipboardFilter,
    number
  >;
  counts.All = items.length;
  for (const item of items) {
    const category = categoryOf(item);
    if (category !== "All" && category in counts) counts[category as ClipboardFilter] += 1;
  }
  return counts;
}

export interface OverviewGroup {
  count: number;
  first: ClipboardItem[];
}

/** "All" with its first four items, each category with its first three. */
export function overviewGroups(items: readonly ClipboardItem[]): Record<ClipboardFilter, OverviewGroup> {
  const counts = filterCounts(items);
  const groups = {} as Record<ClipboardFilter, OverviewGroup>;
  for (const filter of clipboardFilters) {
    const members = filter === "All" ? items : items.filter((item) => categoryOf(item) === filter);
    groups[filter] = { count: counts[filter], first: members.slice(0, filter === "All" ? 4 : 3) };
  }
  return groups;
}

/** Every run of white space becomes one space; the ends are trimmed. */
export function collapseWhitespace(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

/** The first `length` characters, never cutting a character in two. */
function firstCharacters(text: string, length: number): string {
  return Array.from(text).slice(0, length).join("");
}

const schemePrefix = /^[a-z][a-z0-9+.-]*:\/\//i;

/** Letters, digits, dots and hyphens (an internationalised name included), or an IPv6 literal. */
const plainHostName = /^(?:[\p{L}\p{M}\p{N}](?:[\p{L}\p{M}\p{N}.-]*[\p{L}\p{M}\p{N}])?|\[[0-9a-f:.]+\])$/iu;

/**
 * The host name a URL parser found, when it is one: browsers accept almost
 * anything as the host of an address without a known scheme and
 * percent-encode it ("git clone https://..." read as an address has the host
 * "git%20clone%20https"), so whatever is not a plain host name counts as no
 * address at all.
 */
function plainHost(hostname: string): string | null {
  let host = hostname;
  if (host.includes("%")) {
    try {
      host = decodeURIComponent(host);
    } catch {
      return null;
    }
  }
  return plainHostName.test(host) ? host : null;
}

/**
 * The host of a web address without "www."; text without a scheme is read
 * as an https address (so "httpbin.org" and "ftp://host" both give their
 * host). Text that is no address gives its first characters.
 */
export function linkHostname(text: string, fallbackLength: number): string {
  const trimmed = text.trim();
  try {
    const url = new URL(schemePrefix.test(trimmed) ? trimmed : `https://${trimmed}`);
    const host = plainHost(url.hostname);
    if (host) return host.replace(/^www\./, "");
  } catch {
    // Not an address: the fallback below.
  }
  return firstCharacters(trimmed, fallbackLength);
}

// One formatter for each way a date is written, made once: toLocaleDateString
// with options builds a new one on every call, and a list re-rendering the
// ages of hundreds of older items would leave hundreds of them in the web
// process.
const shortDate = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });
const longDate = new Intl.DateTimeFormat("en-US", { month: "long", day: "numeric" });

function elapsed(createdAt: number, now: number) {
  const seconds = Math.floor((now - createdAt) / 1000);
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  return { seconds, minutes, hours, days };
}

/** "just now", "5m ago", "3h ago", "yesterday", "4d ago", else "Dec 3". */
export function relativeTimeLong(createdAt: number, now: number): string {
  const { seconds, minutes, hours, days } = elapsed(createdAt, now);
  if (seconds < 45) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  if (hours < 24) return `${hours}h ago`;
  if (days === 1) return "yesterday";
  if (days < 7) return `${days}d ago`;
  return shortDate.format(createdAt);
}

/**
 * The age as a screen reader should say it: "just now", "5 minutes ago",
 * "3 hours ago", "yesterday", "4 days ago", else "December 3".
 */
export function relativeTimeSpoken(createdAt: number, now: number): string {
  const { seconds, minutes, hours, days } = elapsed(createdAt, now);
  const ago = (count: number, unit: string) => `${count} ${unit}${count === 1 ? "" : "s"} ago`;
  if (seconds < 45) return "just now";
  if (minutes === 0) return "less than a minute ago";
  if (minutes < 60) return ago(minutes, "minute");
  if (hours < 24) return ago(hours, "hour");
  if (days === 1) return "yesterday";
  if (days < 7) return ago(days, "day");
  return longDate.format(createdAt);
}

/** What the panel says after a search or filter change: "3 results in Links". */
export function resultCountText(count: number, filter: string): string {
  const results = count === 0 ? "No results" : count === 1 ? "1 result" : `${count} results`;
  return filter === "All" ? results : `${results} in ${filter}`;
}

/** "now", "5m", "3h", "2d". */
export function relativeTimeShort(createdAt: number, now: number): string {
  const { seconds, minutes, hours, days } = elapsed(createdAt, now);
  if (seconds < 45) return "now";
  if (minutes < 60) return `${minutes}m`;
  if (hours < 24) return `${hours}h`;
  return `${days}d`;
}

/** The next or previous position in a list of `length`, wrapping around. */
export function wrapIndex(index: number, step: number, length: number): number {
  if (length <= 0) return 0;
  return (((index + step) % length) + length) % length;
}

/** The selection after the list changed: kept, or its last row when it fell off. */
export function clampIndex(index: number, length: number): number {
  return Math.max(0, Math.min(index, length - 1));
}

/** Characters (code points) of the trimmed content, and its line count. */
export function contentMeasure(content: string): { characters: number; lines: number } {
  const trimmed = content.trim();
  return { characters: Array.from(trimmed).length, lines: trimmed.split("\n").length };
}

/** An image's size and kind, as its preview line starts: "1920 × 1080 PNG". */
export function imageSizeText(image: { width: number; height: number }): string {
  return `${image.width} × ${image.height} PNG`;
}

/**
 * A count of bytes as file managers show it, in units of 1024: "820 B",
 * "14 KB", "3.1 MB", "256 MB".
 */
export function byteSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

/** The one line of an item in lists: its text, or an image's size and caption. */
export function itemLine(item: ClipboardItem): string {
  if (!item.image) return collapseWhitespace(item.content);
  const caption = collapseWhitespace(item.content);
  return caption ? `${imageSizeText(item.image)} · ${caption}` : imageSizeText(item.image);
}

/** The quiet lines that say why copies are missing from the history. */
export function captureStatusLines(history: boolean, sensitiveSkipped: number): string[] {
  const lines: string[] = [];
  if (!history) lines.push("History paused");
  if (sensitiveSkipped > 0) {
    lines.push(`${sensitiveSkipped} sensitive ${sensitiveSkipped === 1 ? "copy" : "copies"} skipped`);
  }
  return lines;
}
