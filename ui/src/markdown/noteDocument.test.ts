// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { useTransport } from "../bridge";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { htmlToMarkdown, markdownToHtml, openMarkdown, saveMarkdown } from "./noteDocument";
import { notePicturePath, pictureMarkdown } from "./pictures";
import { newPictureHtml } from "./toEditorHtml";

// Pictures are served on the documents' own origin, as on the desktop.
beforeAll(() => useTransport(new ScriptedCore()));

function region(html: string): HTMLDivElement {
  const element = document.createElement("div");
  element.innerHTML = html;
  return element;
}

/** Opens Markdown in the editor and converts every block back, as if all were edited. */
const roundTrip = (markdown: string) => htmlToMarkdown(region(markdownToHtml(markdown)));

const source = (text: string) => `<pre class="source-block">${text}</pre>`;
const placeholder = (label: string, markdown: string) =>
  `<span class="note-picture-placeholder" data-markdown="${markdown}" contenteditable="false" ` +
  `title="A picture from outside the notes folder: not shown">${label}</span>`;
const checkItem = (text: string, done: boolean) =>
  `<li class="task-list-item" data-checked="${done}"><input type="checkbox" contenteditable="false"${
    done ? " checked" : ""
  }><span class="task-content">${text}</span></li>`;

describe("markdownToHtml", () => {
  const emptyParagraph = "<p><br></p>";
  it.each([
    ["", emptyParagraph],
    ["   \n\t\n", emptyParagraph],
    [null, emptyParagraph],
    [undefined, emptyParagraph],
  ])("opens blank input %j as one empty paragraph", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });

  it.each([
    ["# One", "<h1>One</h1>"],
    ["## Two", "<h2>Two</h2>"],
    ["### Three", "<h3>Three</h3>"],
    ["## Closed ##", "<h2>Closed</h2>"],
    ["####### Seven", "<p>####### Seven</p>"],
    ["#NoSpace", "<p>#NoSpace</p>"],
    ["plain words", "<p>plain words</p>"],
    ["a\nb", "<p>a<br>b</p>"],
    ["a  \nb\\\nc", '<p>a<br data-hard="spaces">b<br data-hard="backslash">c</p>'],
    ["a\r\n\r\nb", "<p>a</p>\n<p>b</p>"],
    ["---", "<hr>"],
    ["  ***  ", "<hr>"],
    ["___", "<hr>"],
    ["--", "<p>--</p>"],
    ["- a\n- b", "<ul><li>a</li><li>b</li></ul>"],
    ["- a\n* b", "<ul><li>a</li></ul>\n<ul><li>b</li></ul>"],
    ["   - indented", "<ul><li>indented</li></ul>"],
    ["1. a\n1. b", "<ol><li>a</li><li>b</li></ol>"],
    ["- [ ] open\n- [X] done", `<ul class="task-list">${checkItem("open", false)}${checkItem("done", true)}</ul>`],
    ["- [ ]", `<ul class="task-list">${checkItem("<br>", false)}</ul>`],
    [
      "- [x] a\n\n1. c",
      `<ul class="task-list">${checkItem("a", true)}</ul>\n<ol><li>c</li></ol>`,
    ],
    ["> one\n>two\nlazy", "<blockquote><p>one<br>two<br>lazy</p></blockquote>"],
    ["- a\n> q\n- b", "<ul><li>a</li></ul>\n<blockquote><p>q</p></blockquote>\n<ul><li>b</li></ul>"],
    ["```js\nlet a = 1;\n\n  b();\n```", '<pre data-info="js"><code>let a = 1;\n\n  b();</code></pre>'],
    ["~~~ ruby title=\"x\"\nputs 1\n~~~", '<pre data-info="ruby title=&quot;x&quot;"><code>puts 1</code></pre>'],
    ["```\n```", "<pre><code><br></code></pre>"],
    ["```\n# not a heading\n- nor a list", "<pre><code># not a heading\n- nor a list</code></pre>"],
    ["- a\n```\nx\n```", "<ul><li>a</li></ul>\n<pre><code>x</code></pre>"],
  ])("opens %j as formatted text", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });

  // What the editor cannot show as formatted text, and write back the same,
  // opens as its Markdown source.
  it.each([
    ["#### Four", source("#### Four")],
    ["###### Six", source("###### Six")],
    ["# ", source("# ")],
    ["Title\n=====", source("Title\n=====")],
    ["para\n---", source("para\n---")],
    ["3. a\n7. b", source("3. a\n7. b")],
    ["14.", source("14.")],
    ["- ", source("- ")],
    ["- a\n  - nested", source("- a\n  - nested")],
    ["- a\n\n- loose", source("- a\n\n- loose")],
    ["- [x] a\n- b", source("- [x] a\n- b")],
    ["> **bold** in a quote", source("&gt; **bold** in a quote")],
    [">", source("&gt;")],
    ["    indented code", source("    indented code")],
    ["| a | b |\n|---|---|\n| 1 | 2 |", source("| a | b |\n|---|---|\n| 1 | 2 |")],
    ["---\ntitle: x\n---", source("---\ntitle: x\n---")],
    ["$$\nx^2\n$$", source("$$\nx^2\n$$")],
    ["<div>\nhi\n</div>", source("&lt;div&gt;\nhi\n&lt;/div&gt;")],
    ["[ref]: https://example.com", source("[ref]: https://example.com")],
    ["Heading\r\n---", source("Heading\n---")],
  ])("opens %j as its source", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });

  it.each([
    ["`code`", "<code>code</code>"],
    ["***both***", "<em><strong>both</strong></em>"],
    ["**bold** and __bold__", "<strong>bold</strong> and <strong>bold</strong>"],
    ["*it* and _it_", "<em>it</em> and <em>it</em>"],
    ["~~gone~~", "<s>gone</s>"],
    ["**a** b **c**", "<strong>a</strong> b <strong>c</strong>"],
    ["2 * 3 * 4", "2 * 3 * 4"],
    ["**unclosed", "**unclosed"],
    [
      "[site](https://example.com/a?b=1&c=2)",
      '<a href="https://example.com/a?b=1&amp;c=2" target="_blank" rel="noopener noreferrer">site</a>',
    ],
    [
      "[**bold** link](mailto:me@example.com)",
      '<a href="mailto:me@example.com" target="_blank" rel="noopener noreferrer"><strong>bold</strong> link</a>',
    ],
    ["`__init__` and `a_b_c`", "<code>__init__</code> and <code>a_b_c</code>"],
    [
      "[doc](https://example.com/__init___x_)",
      '<a href="https://example.com/__init___x_" target="_blank" rel="noopener noreferrer">doc</a>',
    ],
    ["`**not bold**`", "<code>**not bold**</code>"],
    ["file_name_here and MAX_VALUE_2", "file_name_here and MAX_VALUE_2"],
    ["x__y__z ___a___b", "x__y__z ___a___b"],
    ["(_it_) _é_ __bold__.", "(<em>it</em>) <em>é</em> <strong>bold</strong>."],
    // Escapes and character references show, and stay, as written.
    ["\\*not it\\* and \\_", "\\*not it\\* and \\_"],
    ["&copy; &amp; &#8212;", "&amp;copy; &amp;amp; &amp;#8212;"],
    // Inline Markdown with no form in the editor shows as its text.
    ["see ![a picture](https://example.com/pic.png) and <kbd>K</kbd>", `see ${placeholder("a picture", "![a picture](https://example.com/pic.png)")} and &lt;kbd&gt;K&lt;/kbd&gt;`],
    ["[[Note]] and [[Note|alias]]", "[[Note]] and [[Note|alias]]"],
    ["$x_1$ and $5", "$x_1$ and $5"],
    ['[titled](https://example.com "title")', '[titled](https://example.com "title")'],
  ])("renders the inline Markdown %j", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(`<p>${html}</p>`);
  });

  it.each([
    ["<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"],
    ["a & b > c", "a &amp; b &gt; c"],
    ["&lt; stays literal", "&amp;lt; stays literal"],
    ["`<b>`", "<code>&lt;b&gt;</code>"],
  ])("escapes %j", (markdown, escaped) => {
    expect(markdownToHtml(markdown)).toContain(escaped);
  });

  it.each([
    "[x](javascript:alert(1))",
    "[x](JaVaScRiPt:alert(1))",
    "[x]( javascript:alert(1))",
    "[x](data:text/html,<script>alert(1)</script>)",
    "[x](vbscript:msgbox)",
    "[x](/relative/path)",
    "[x](#)",
  ])("keeps the unsafe link %j as its literal text", (markdown) => {
    const element = region(markdownToHtml(markdown));
    expect(element.querySelector("a")).toBeNull();
    expect(element.textContent).toBe(markdown);
    expect(htmlToMarkdown(element)).toBe(markdown);
  });

  it("cannot break out of the link address attribute", () => {
    const markdown = '[x](https://example.com/"onmouseover="alert`1`"data-x=")';
    const link = region(markdownToHtml(markdown)).querySelector("a")!;
    expect(link.getAttributeNames().sort()).toEqual(["href", "rel", "target"]);
    expect(link.getAttribute("href")).toBe('https://example.com/"onmouseover="alert`1`"data-x="');
  });

  it("builds no element from hostile text in any block", () => {
    const hostile = '<img src=x onerror="alert(1)"><script>alert(2)</script>';
    for (const markdown of [hostile, `# ${hostile}`, `- ${hostile}`, `> ${hostile}`, "```\n" + hostile + "\n```", `| ${hostile} |\n|-|`]) {
      const element = region(markdownToHtml(markdown));
      expect(element.querySelector("img, script"), markdown).toBeNull();
      expect(element.textContent, markdown).toContain(hostile);
      expect(htmlToMarkdown(element), markdown).toBe(markdown);
    }
  });
});

describe("converting every block as edited", () => {
  it.each([
    "# Title",
    "## Sub",
    "### Small",
    "Some **bold**, *italic*, ~~struck~~ and `code` text.",
    "***both***",
    "[a link](https://example.com/path_with_underscores?q=1&r=2)",
    "- one\n- two",
    "1. one\n2. two",
    "- [ ] open\n- [x] done",
    "> a quote\n> on two lines",
    "```\nconst a = 1;\n\nif (a < 2 && b > 1) {}\n```",
    "```python\nprint(1)\n```",
    "---",
    "a < b & c > d",
    "snake_case_name and MAX_VALUE",
    "# Heading\n\nParagraph\n\n- item\n\n> quote\n\n```\ncode\n```\n\n---\n\n- [ ] task",
    "```\n\n```",
    "line one\nline two",
    "hard  \nbreak and\\\nanother",
    "- [ ]",
  ])("keeps normalised Markdown %j as it is", (markdown) => {
    expect(roundTrip(markdown)).toBe(markdown);
  });

  it.each([
    ["", ""],
    ["* star", "- star"],
    ["1) one\n1) two", "1. one\n2. two"],
    ["- [X] upper", "- [x] upper"],
    ["__bold__ _it_", "**bold** *it*"],
    ["```js\nunterminated\n# still code", "```js\nunterminated\n# still code\n```"],
    ["~~~\ncode\n~~~", "```\ncode\n```"],
    ["```\nhas ``` inside\n```", "````\nhas ``` inside\n````"],
    ["   indented text  ", "indented text"],
    ["```\n```", "```\n\n```"],
    ["text\n\n\n\nmore", "text\n\nmore"],
    ["a\r\nb", "a\nb"],
    ["`` a`b ``", "``a`b``"],
    ["<https://example.com>", "[https://example.com](https://example.com)"],
    // Blocks the editor keeps as source are written as they came.
    ["#### Four", "#### Four"],
    ["5. five\n9. nine", "5. five\n9. nine"],
    ["> **bold** in a quote", "> **bold** in a quote"],
    ["- a\n  - nested", "- a\n  - nested"],
  ])("writes %j as %j", (markdown, expected) => {
    expect(roundTrip(markdown)).toBe(expected);
  });
});

describe("htmlToMarkdown of what the editing surface makes", () => {
  it.each([
    ["<p><br></p>", ""],
    ["", ""],
    ["bare text<div>second</div>", "bare text\n\nsecond"],
    ["<div>one</div><div><br></div><div>two</div>", "one\n\ntwo"],
    ["<p>a<br>b</p>", "a\nb"],
    ["<p><b>b</b> <i>i</i> <strike>s</strike> <del>d</del> <u>u</u></p>", "**b** *i* ~~s~~ ~~d~~ u"],
    ['<p><span style="font-weight: bold">w</span><span style="font-weight: 700">n</span></p>', "**w****n**"],
    ['<p><span style="font-weight: 400">plain</span></p>', "plain"],
    ['<p><span style="font-style: italic">it</span></p>', "*it*"],
    ['<p><span style="text-decoration: line-through">st</span></p>', "~~st~~"],
    ['<p><span style="font-weight: bold; font-style: italic">both</span></p>', "**both**"],
    ["<p><strong></strong><em></em><s></s><code></code>x</p>", "x"],
    ['<p><a href="https://e.com"></a></p>', "[https://e.com](https://e.com)"],
    ["<p><a>nowhere</a></p>", "[nowhere](#)"],
    ['<p><a href="javascript:alert(1)">x</a></p>', "[x](javascript:alert(1))"],
    ["<h4>four</h4><h6>six</h6>", "#### four\n\n###### six"],
    ["<h2></h2><p>after</p>", "after"],
    ["<pre>no code element\n</pre>", "```\nno code element\n```"],
    ["<pre><code>a<br>b</code></pre>", "```\na\nb\n```"],
    ['<pre data-info="sh"><code>ls</code></pre>', "```sh\nls\n```"],
    ['<pre data-info="a`b"><code>x</code></pre>', "~~~a`b\nx\n~~~"],
    ['<pre class="source-block">  | a |\n  |---|<br></pre>', "  | a |\n  |---|"],
    ["<p><code>a`b</code> <code>`x</code></p>", "``a`b`` `` `x ``"],
    ["<blockquote>one<br>two</blockquote>", "> one\n> two"],
    ["<blockquote><p><strong>bold</strong> words<br>line</p></blockquote>", "> bold words\n> line"],
    ["<blockquote><p>one</p><p>two</p></blockquote>", "> one\n> two"],
    ["<blockquote><p>one<br></p></blockquote>", "> one"],
    ["<blockquote>one</blockquote><blockquote><br></blockquote><blockquote>two</blockquote>", "> one\n> two"],
    ["<blockquote>one</blockquote>\n<blockquote>two</blockquote>", "> one\n> two"],
    ["<blockquote>one</blockquote><p>&gt; literal</p>", "> one\n\n> literal"],
    ["<blockquote><br></blockquote><p>after</p>", "after"],
    ["<ul><li>a<ul><li>nested</li></ul></li></ul>", "- anested"],
    ["<ul><li>a</li><li><br></li></ul>", "- a"],
    ["<ol><li>a</li><li><br></li><li>c</li></ol>", "1. a\n2. c"],
    ['<ul class="task-list"><li class="task-list-item" data-checked="true">no box</li></ul>', "- [x] no box"],
    ['<ul><li data-checked="false"><span class="task-content">attr only</span></li></ul>', "- [ ] attr only"],
    ["<ul><li><input type=\"checkbox\" checked> box only</li></ul>", "- [x] box only"],
    ["<p>two\u00a0\u00a0spaces\u00a0</p>", "two  spaces"],
    ["<p><code>x\u200b</code>\u200b after</p>", "`x` after"],
    ["<p>x</p><!-- comment --><p>y</p>", "x\n\ny"],
    ["<style>p{}</style><p>a<script>alert(1)</script>b</p><script>x()</script><template>t</template>", "ab"],
    ["<pre><code>c<style>s</style></code></pre>", "```\nc\n```"],
    ["<span>loose <b>inline</b></span>", "loose **inline**"],
    ["plain <b>bold</b> end<div>next</div>", "plain **bold** end\n\nnext"],
    ["<b>first</b> line<br>second line", "**first** line\nsecond line"],
    ["<h1>Big</h1><div><ul><li>first</li><li>second</li></ul><div><ol><li>one</li></ol></div></div>",
      "# Big\n\n- first\n- second\n\n1. one"],
    ["<div>intro<ul><li>item</li></ul>outro</div>", "intro\n\n- item\n\noutro"],
    ["<div><div>nested</div><div>lines</div></div>", "nested\n\nlines"],
    ["<p>x<hr>y</p>", "x\n\n---\n\ny"],
  ])("converts %j", (html, markdown) => {
    expect(htmlToMarkdown(region(html))).toBe(markdown);
  });

  it("writes a check item's current state, not the one it opened with", () => {
    const element = region(markdownToHtml("- [ ] first\n- [x] second"));
    const boxes = element.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    boxes[0].checked = true;
    boxes[1].checked = false;
    expect(htmlToMarkdown(element)).toBe("- [x] first\n- [ ] second");
  });
});

/** Opens a note, lets `edit` change the region, and saves. */
function editNote(markdown: string, edit: (element: HTMLDivElement) => void = () => {}): string {
  const opened = openMarkdown(markdown);
  const element = region(opened.html);
  edit(element);
  return saveMarkdown(element, opened.note);
}

const block = (element: HTMLElement, index: number) => element.querySelector<HTMLElement>(`[data-block="${index}"]`)!;

/** Appends text to the last text of a block. */
function typeInto(target: Element, text: string): void {
  const walker = document.createTreeWalker(target, NodeFilter.SHOW_TEXT);
  let last: Text | null = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node as Text;
  last!.appendData(text);
}

describe("saving a note opened in the editor", () => {
  it.each([
    "# Title\n\nText\n",
    "no final line ending",
    "\n\nleading blank lines\n\n\n",
    "crlf\r\n\r\n- a\r\n- b\r\n",
    "\ufeff# with a byte order mark\n",
    "* star\n+ plus\n\n  indented paragraph\n\nTitle\n===\n",
    "| t |\n|---|\n| c |\n\n<div>\n\n*x*\n\n</div>\n",
  ])("writes untouched %j back byte for byte", (markdown) => {
    expect(editNote(markdown)).toBe(markdown);
  });

  it.each<[string, (element: HTMLDivElement) => void, string]>([
    // Only the edited block is converted; the spacing around it stays.
    ["* a\n\n\nsecond  \n\n+ c\n", (e) => typeInto(block(e, 1), " Z"), "* a\n\n\nsecond Z\n\n+ c\n"],
    ["a\r\n\r\nb\r\nc\r\n", (e) => typeInto(block(e, 1), " Z"), "a\r\n\r\nb\r\nc Z\r\n"],
    // Line breaks of an edited paragraph stay line breaks, hard ones hard.
    ["foo\nbar\n", (e) => typeInto(block(e, 0), " Z"), "foo\nbar Z\n"],
    ["foo  \nbar\\\nbaz", (e) => typeInto(block(e, 0), " Z"), "foo  \nbar\\\nbaz Z"],
    // No text is dropped.
    ["```python {linenos}\nx = 1\n```\n", (e) => typeInto(block(e, 0), " Z"), "```python {linenos}\nx = 1 Z\n```\n"],
    ["1234567890. stays a paragraph", (e) => typeInto(block(e, 0), " Z"), "1234567890. stays a paragraph Z"],
    ["14.\n\nnext", (e) => typeInto(block(e, 1), " Z"), "14.\n\nnext Z"],
    // A paragraph on the line above a list, a heading above a paragraph.
    ["para\n- item", (e) => typeInto(block(e, 0), " Z"), "para Z\n- item"],
    ["# H\ntext", (e) => typeInto(block(e, 1), " Z"), "# H\ntext Z"],
    // Edited blocks are normalised; a list beside a list keeps other marks.
    ["* [X] done\n\nnext", (e) => typeInto(block(e, 0), " Z"), "- [x] done Z\n\nnext"],
    ["- a\n* b", (e) => typeInto(block(e, 1), " Z"), "- a\n* b Z"],
    ["- a\n* b\n- c", (e) => typeInto(block(e, 1), " Z"), "- a\n* b Z\n- c"],
    ["1. a\n1) b", (e) => typeInto(block(e, 1), " Z"), "1. a\n1) b Z"],
    // Quotes that were two stay two.
    ["> [!note]\n> one\n\n> [!tip]\n> two", (e) => typeInto(block(e, 1), " Z"), "> [!note]\n> one\n\n> [!tip]\n> two Z"],
    // A source block is written as typed.
    ["| a |\n|---|\n| b |\n", (e) => typeInto(block(e, 0), " Z"), "| a |\n|---|\n| b | Z\n"],
    [
      "    code\n\nafter",
      (e) => {
        block(e, 0).append(document.createElement("br"), "    more");
      },
      "    code\n    more\n\nafter",
    ],
    ["#### Four\r\n\r\nnext\r\n", (e) => typeInto(block(e, 0), " Z"), "#### Four Z\r\n\r\nnext\r\n"],
    // Enter splits a paragraph into two with the same block: two paragraphs.
    [
      "one two\n\nthree\n",
      (e) => {
        const second = block(e, 0).cloneNode() as HTMLElement;
        second.textContent = "two";
        block(e, 0).textContent = "one";
        block(e, 0).after(second);
      },
      "one\n\ntwo\n\nthree\n",
    ],
    // A new paragraph after the last block; the final line ending stays.
    ["a\n", (e) => e.append("\u00a0Z"), "a\n\nZ\n"],
    // A deleted block takes its spacing with it.
    ["a\n\nb\n\nc\n", (e) => block(e, 1).remove(), "a\n\nc\n"],
    // A block that changed kind is set apart by a blank line.
    [
      "# H\ntext",
      (e) => {
        const heading = document.createElement("h2");
        heading.setAttribute("data-block", "0");
        heading.textContent = "H";
        block(e, 0).replaceWith(heading);
      },
      "## H\n\ntext",
    ],
    // Edited back to what it was, a block is written as it came.
    ["__bold__\n", (e) => {
      typeInto(block(e, 0), " Z");
      const text = block(e, 0).querySelector("strong")!.firstChild as Text;
      text.data = text.data.replace(" Z", "");
    }, "__bold__\n"],
  ])("saves %j edited", (markdown, edit, expected) => {
    expect(editNote(markdown, edit)).toBe(expected);
  });

  it("writes a toggled check list normalised, and only that list", () => {
    const saved = editNote("Intro  \ntext\n\n* [X] one\n* [ ] two\n\n+  tail\n", (element) => {
      const box = element.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
      box.checked = false;
    });
    expect(saved).toBe("Intro  \ntext\n\n- [ ] one\n- [ ] two\n\n+  tail\n");
  });

  it("writes new text typed into an empty note as the editor always has", () => {
    expect(editNote("", (element) => (element.innerHTML = "<h2>New</h2><p>text</p>"))).toBe("## New\n\ntext");
  });
});

describe("pictures", () => {
  it.each([
    ["attachments/note251206-0a1b2c3d.png", "/media/notes/attachments/note251206-0a1b2c3d.png"],
    ["./pictures/cat.png", "/media/notes/pictures/cat.png"],
    ["pictures/cat%20photo.png", "/media/notes/pictures/cat%20photo.png"],
    ["pictures/caf\u00e9.png", "/media/notes/pictures/caf%C3%A9.png"],
    ["../secret.png", null],
    ["attachments/../../clipboard.json", null],
    ["attachments/%2e%2e/x.png", null],
    ["attachments%2F..%2Fx.png", null],
    ["attachments/a%5Cb.png", null],
    ["/etc/passwd", null],
    ["\\server\\share\\x.png", null],
    ["C:/pictures/x.png", null],
    ["https://example.com/x.png", null],
    ["data:image/png;base64,AAAA", null],
    ["file:///home/me/x.png", null],
    ["x.png?token=1", null],
    ["x.png#part", null],
    ["a//b.png", null],
    ["%zz.png", null],
    ["", null],
    ["a/b/c/d/e/f/g/h/i.png", null],
  ])("the picture %j is served from %j", (url, path) => {
    expect(notePicturePath(url)).toBe(path);
  });

  it("shows a picture of the notes folder and writes it back byte for byte", () => {
    const note = "Before\n\nLook: ![The harbour](attachments/note-0a1b2c3d.png \"at dawn\") _here_\n\n> ![](pictures/q.png)\n";
    const opened = openMarkdown(note);
    const element = region(opened.html);
    const pictures = [...element.querySelectorAll("img")];
    expect(pictures.map((picture) => picture.getAttribute("src"))).toEqual([
      "/media/notes/attachments/note-0a1b2c3d.png",
      "/media/notes/pictures/q.png",
    ]);
    expect(pictures[0].getAttribute("alt")).toBe("The harbour");
    expect(pictures[0].getAttribute("contenteditable")).toBe("false");
    // Untouched, the note goes back as it came.
    expect(saveMarkdown(element, opened.note)).toBe(note);
    // An edit of the paragraph writes its picture back as it was written.
    element.querySelector("p:nth-of-type(2) em")!.textContent = "there";
    expect(saveMarkdown(element, opened.note)).toBe(
      "Before\n\nLook: ![The harbour](attachments/note-0a1b2c3d.png \"at dawn\") *there*\n\n> ![](pictures/q.png)\n",
    );
    // So does an edit of the quote.
    element.querySelector("blockquote p")!.append(" and words");
    expect(saveMarkdown(element, opened.note)).toContain("> ![](pictures/q.png) and words");
  });

  it("shows a placeholder for a picture from anywhere else, and keeps its Markdown", () => {
    for (const markdown of [
      "![secret](../secret.png)",
      "![](/etc/passwd)",
      "![tracker](https://example.com/pixel.gif)",
      '![x](attachments/%2e%2e/x.png "t")',
    ]) {
      const opened = openMarkdown(markdown);
      const element = region(opened.html);
      expect(element.querySelector("img"), markdown).toBeNull();
      const shown = element.querySelector(".note-picture-placeholder")!;
      expect(shown.getAttribute("data-markdown"), markdown).toBe(markdown);
      expect(saveMarkdown(element, opened.note), markdown).toBe(markdown);
      element.querySelector("p")!.append(" edited");
      expect(saveMarkdown(element, opened.note), markdown).toBe(`${markdown} edited`);
    }
  });

  it("cannot break out of a picture's attributes", () => {
    const markdown = '![a" onerror="alert(1)](attachments/x.png"onerror="alert(2))';
    const element = region(markdownToHtml(markdown));
    for (const shown of element.querySelectorAll("img, span")) {
      expect(shown.getAttributeNames().filter((name) => name.startsWith("on"))).toEqual([]);
    }
    expect(htmlToMarkdown(element)).toBe(markdown);
  });

  it("inserts a new picture as the Markdown the note will hold", () => {
    const element = region(`<p>text ${newPictureHtml("attachments/trip-1a2b3c4d.png")}</p>`);
    expect(element.querySelector("img")!.getAttribute("src")).toBe("/media/notes/attachments/trip-1a2b3c4d.png");
    expect(htmlToMarkdown(element)).toBe("text ![](attachments/trip-1a2b3c4d.png)");
    expect(pictureMarkdown("pictures/my trip.png")).toBe("![](<pictures/my trip.png>)");
  });
});
