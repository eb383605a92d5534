import { describe, expect, it } from "vitest";
import { mergeCaptured, type ClipboardItem } from "../../models/clipboard";
import {
  captureStatusLines,
  clampIndex,
  collapseWhitespace,
  contentMeasure,
  filterCounts,
  filterItems,
  byteSize,
  itemLine,
  linkHostname,
  overviewGroups,
  relativeTimeLong,
  relativeTimeShort,
  relativeTimeSpoken,
  resultCountText,
  wrapIndex,
} from "./clipboardText";

let next = 0;
function item(content: string, category: string, createdAt = 0): ClipboardItem {
  next += 1;
  return { id: `id-${next}`, content, category, createdAt };
}

const picture = (recognizedText: string | null, caption = ""): ClipboardItem => ({
  ...item(caption, "Images"),
  image: { file: `${"b".repeat(64)}.png`, width: 1920, height: 1080, bytes: 1, thumbnailBytes: 1, recognizedText },
});

const history = [
  picture("Quarterly Report\nRevenue up 12%"),
  item("https://example.com/docs", "Links"),
  item("git status", "Commands"),
  item("Write a haiku about Links", "Prompts"),
  item("someone@example.org", "Emails"),
  item("  Grocery list\nmilk  ", "Text"),
  item("custom", "Mine"),
  item("emptied", ""),
  item("npm install", "Commands"),
];
const contents = (items: ClipboardItem[]) => items.map((entry) => entry.content);

describe("filterItems", () => {
  it.each([
    ["All", "", history.length],
    ["Links", "", 1],
    ["links", "", 0], // categories compare case-sensitively
    ["Commands", "", 2],
    ["Text", "", 2], // an emptied category counts as text
    ["All", "   ", history.length], // spaces only are no search
    ["All", "links", 2], // the category matches, and so does the prompt's text
    ["All", "  GIT ", 1],
    ["Prompts", "haiku", 1],
    ["Commands", "haiku", 0],
    ["All", "mine", 1],
    ["All", "list\nmilk", 1],
    ["Images", "", 1],
    ["All", "revenue", 1], // the text in a picture
    ["Images", "report", 1],
    ["Text", "report", 0],
  ])("filter %j with search %j keeps %i", (filter, search, expected) => {
    expect(filterItems(history, filter, search)).toHaveLength(expected);
  });

  it("keeps the order of the history", () => {
    expect(contents(filterItems(history, "Commands", ""))).toEqual(["git status", "npm install"]);
  });

  it("does not search the preview or other fields", () => {
    const withPreview = { ...item("alpha", "Text"), preview: "beta" } as ClipboardItem;
    expect(filterItems([withPreview], "All", "beta")).toEqual([]);
  });
});

describe("counts and overview groups", () => {
  it("counts every item under All and each under its own category only", () => {
    expect(filterCounts(history)).toEqual({
      All: 9,
      Prompts: 1,
      Commands: 2,
      Links: 1,
      Emails: 1,
      Text: 2,
      Images: 1,
    });
  });

  it("groups the first four of all and the first three of each category", () => {
    const many = Array.from({ length: 5 }, (_, index) => item(`c${index}`, "Commands"));
    const groups = overviewGroups([...many, item("t", "Text")]);
    expect(contents(groups.All.first)).toEqual(["c0", "c1", "c2", "c3"]);
    expect(groups.All.count).toBe(6);
    expect(contents(groups.Commands.first)).toEqual(["c0", "c1", "c2"]);
    expect(groups.Commands.count).toBe(5);
    expect(groups.Links).toEqual({ count: 0, first: [] });
  });
});

describe("image items", () => {
  it("show their size and caption on one line", () => {
    expect(itemLine(picture(null))).toBe("1920 × 1080 PNG");
    expect(itemLine(picture(null, "  A lighthouse\n at dusk "))).toBe("1920 × 1080 PNG · A lighthouse at dusk");
    expect(itemLine(item("  two\nlines ", "Text"))).toBe("two lines");
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [14_540, "14 KB"],
    [3_250_586, "3.1 MB"],
    [268_435_456, "256 MB"],
  ])("%i bytes read as %j", (bytes, text) => {
    expect(byteSize(bytes)).toBe(text);
  });
});

describe("linkHostname", () => {
  it.each([
    ["https://www.example.com/path?q=1", "example.com"],
    ["http://localhost:8080/x", "localhost"],
    ["github.com/owner/repo", "github.com"],
    ["www.wikipedia.org/wiki/Vyn", "wikipedia.org"],
    ["  https://news.site.io  ", "news.site.io"],
    ["ftp://files.example.net/a", "files.example.net"],
    ["postgres://user@db.internal:5432/app", "db.internal"],
    ["httpbin.org/get", "httpbin.org"],
    ["localhost:3000/api", "localhost"],
    ["127.0.0.1:8080", "127.0.0.1"],
    ["not an address but a sentence with spaces", "not an address but a sentenc"],
    ["", ""],
    ["http://[::1]:8080/x", "[::1]"],
    ["https://bücher.example/a", "xn--bcher-kva.example"],
    ["postgres://bücher.example/db", "bücher.example"],
    // Hosts a URL parser accepts but no name service would: the first
    // characters instead (a browser's parser also takes spaces here).
    ["git clone https://github.com/vyn/app.git", "git clone https://github.com"],
    ["https://foo{bar}.example/x", "https://foo{bar}.example/x"],
    ["https://a_b.example/", "https://a_b.example/"],
    ["https://exa$mple.com", "https://exa$mple.com"],
    ["ssh://%zz/repo", "ssh://%zz/repo"],
    ["svn://a%20b/repo", "svn://a%20b/repo"],
  ])("%j gives %j", (text, expected) => {
    expect(linkHostname(text, 28)).toBe(expected);
  });

  it("cuts the fallback at whole characters", () => {
    expect(linkHostname("😀😀 😀😀", 3)).toBe("😀😀 ");
  });
});

describe("relative times", () => {
  const now = Date.UTC(2026, 11, 14, 12, 0, 0);
  const second = 1000;
  const minute = 60 * second;
  const hour = 60 * minute;
  const day = 24 * hour;
  it.each([
    [0, "just now", "now"],
    [44 * second + 999, "just now", "now"],
    [45 * second, "0m ago", "0m"],
    [59 * second, "0m ago", "0m"],
    [60 * second, "1m ago", "1m"],
    [59 * minute + 59 * second, "59m ago", "59m"],
    [hour, "1h ago", "1h"],
    [23 * hour + 59 * minute, "23h ago", "23h"],
    [day, "yesterday", "1d"],
    [2 * day - 1, "yesterday", "1d"],
    [6 * day, "6d ago", "6d"],
    [-5 * minute, "just now", "now"], // a clock that went back
  ])("%i ms ago is %j and %j", (age, long, short) => {
    expect(relativeTimeLong(now - age, now)).toBe(long);
    expect(relativeTimeShort(now - age, now)).toBe(short);
  });

  it.each([
    [0, "just now"],
    [50 * second, "less than a minute ago"],
    [60 * second, "1 minute ago"],
    [5 * minute, "5 minutes ago"],
    [hour, "1 hour ago"],
    [3 * hour, "3 hours ago"],
    [day, "yesterday"],
    [4 * day, "4 days ago"],
  ])("%i ms ago is said %j", (age, spoken) => {
    expect(relativeTimeSpoken(now - age, now)).toBe(spoken);
  });

  it("gives the date from a week on", () => {
    const createdAt = new Date(2026, 10, 3, 9, 0).getTime();
    expect(relativeTimeLong(createdAt, createdAt + 7 * day)).toBe("Nov 3");
    expect(relativeTimeSpoken(createdAt, createdAt + 7 * day)).toBe("November 3");
    expect(relativeTimeShort(createdAt, createdAt + 40 * day)).toBe("40d");
  });
});

describe("text helpers", () => {
  it.each([
    ["  a \n\t b  ", "a b"],
    ["one", "one"],
    ["\n\n", ""],
    ["x\u00a0\u00a0y", "x y"],
  ])("collapseWhitespace(%j) is %j", (text, expected) => {
    expect(collapseWhitespace(text)).toBe(expected);
  });

  it("measures the trimmed content in characters and lines", () => {
    expect(contentMeasure("  ab\ncd\n  ")).toEqual({ characters: 5, lines: 2 });
    expect(contentMeasure("😀x")).toEqual({ characters: 2, lines: 1 });
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [5, -1, 6, 4],
    [0, 1, 0, 0],
  ])("wrapIndex(%i, %i, %i) is %i", (index, step, length, expected) => {
    expect(wrapIndex(index, step, length)).toBe(expected);
  });

  it.each([
    [3, 5, 3],
    [5, 5, 4],
    [9, 2, 1],
    [2, 0, 0],
  ])("clampIndex(%i, %i) is %i", (index, length, expected) => {
    expect(clampIndex(index, length)).toBe(expected);
  });
});

describe("mergeCaptured", () => {
  it("puts the capture first and drops the entry with its id, not one with its text", () => {
    const [a, b, c] = [item("a", "Text"), item("b", "Text"), item("c", "Text")];
    const again = { ...b, createdAt: 99 };
    const sameText = item("a", "Text");
    expect(mergeCaptured([a, b, c], again)).toEqual([again, a, c]);
    expect(mergeCaptured([a, b, c], sameText)).toEqual([sameText, a, b, c]);
  });
});

describe("captureStatusLines", () => {
  it("says when history is paused and how many sensitive copies were skipped", () => {
    expect(captureStatusLines(true, 0)).toEqual([]);
    expect(captureStatusLines(false, 0)).toEqual(["History paused"]);
    expect(captureStatusLines(true, 1)).toEqual(["1 sensitive copy skipped"]);
    expect(captureStatusLines(false, 3)).toEqual(["History paused", "3 sensitive copies skipped"]);
  });
});

describe("resultCountText", () => {
  it.each([
    [0, "All", "No results"],
    [1, "All", "1 result"],
    [12, "All", "12 results"],
    [3, "Links", "3 results in Links"],
    [0, "Emails", "No results in Emails"],
  ])("%i in %s is %j", (count, filter, text) => {
    expect(resultCountText(count, filter)).toBe(text);
  });
});
