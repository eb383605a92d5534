// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { htmlToMarkdown, markdownToHtml, renderInline } from "./markdown";

function region(html: string): HTMLDivElement {
  const element = document.createElement("div");
  element.innerHTML = html;
  return element;
}

/** Opens Markdown in the editor and saves it again. */
const roundTrip = (markdown: string) => htmlToMarkdown(region(markdownToHtml(markdown)));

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
    ["#### Four", "<h3>Four</h3>"],
    ["###### Six", "<h3>Six</h3>"],
    ["####### Seven", "<p>####### Seven</p>"],
    ["#NoSpace", "<p>#NoSpace</p>"],
    ["# ", "<h1><br></h1>"],
    ["plain words", "<p>plain words</p>"],
    ["a\nb", "<p>a</p>\n<p>b</p>"],
    ["a\r\n\r\nb", "<p>a</p>\n<p>b</p>"],
    ["---", "<hr>"],
    ["  ***  ", "<hr>"],
    ["___", "<hr>"],
    ["--", "<p>--</p>"],
    ["para\n---", "<p>para</p>\n<hr>"],
    ["- a\n* b\n+ c", "<ul><li>a</li><li>b</li><li>c</li></ul>"],
    ["   - indented", "<ul><li>indented</li></ul>"],
    ["- ", "<ul><li><br></li></ul>"],
    ["3. a\n7. b", "<ol><li>a</li><li>b</li></ol>"],
    [
      "- [ ] open\n* [X] done",
      '<ul class="task-list">' +
        '<li class="task-list-item" data-checked="false"><input type="checkbox" contenteditable="false"><span class="task-content">open</span></li>' +
        '<li class="task-list-item" data-checked="true"><input type="checkbox" contenteditable="false" checked><span class="task-content">done</span></li>' +
        "</ul>",
    ],
    [
      "- [ ]",
      '<ul class="task-list"><li class="task-list-item" data-checked="false"><input type="checkbox" contenteditable="false"><span class="task-content"><br></span></li></ul>',
    ],
    [
      "- [x] a\n- b\n1. c",
      '<ul class="task-list"><li class="task-list-item" data-checked="true"><input type="checkbox" contenteditable="false" checked><span class="task-content">a</span></li></ul>' +
        "\n<ul><li>b</li></ul>\n<ol><li>c</li></ol>",
    ],
    ["> one\n>two\n> **three**", "<blockquote><p>one<br>two<br><strong>three</strong></p></blockquote>"],
    [">", "<blockquote><p><br></p></blockquote>"],
    ["- a\n> q\n- b", "<ul><li>a</li></ul>\n<blockquote><p>q</p></blockquote>\n<ul><li>b</li></ul>"],
    ["```js\nlet a = 1;\n\n  b();\n```", "<pre><code>let a = 1;\n\n  b();</code></pre>"],
    ["```\n```", "<pre><code><br></code></pre>"],
    ["```\n# not a heading\n- nor a list", "<pre><code># not a heading\n- nor a list</code></pre>"],
    ["- a\n```\nx\n```", "<ul><li>a</li></ul>\n<pre><code>x</code></pre>"],
  ])("opens %j", (markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });
});

describe("renderInline", () => {
  it.each([
    ["`code`", "<code>code</code>"],
    ["***both***", "<strong><em>both</em></strong>"],
    ["___both___", "<strong><em>both</em></strong>"],
    ["**bold** and __bold__", "<strong>bold</strong> and <strong>bold</strong>"],
    ["*it* and _it_", "<em>it</em> and <em>it</em>"],
    ["~~gone~~", "<s>gone</s>"],
    ["**a** b **c**", "<strong>a</strong> b <strong>c</strong>"],
    ["2 * 3", "2 * 3"],
    ["****", "****"],
    ["**unclosed", "**unclosed"],
    [
      "[site](https://example.com/a?b=1&c=2)",
      '<a href="https://example.com/a?b=1&amp;c=2" target="_blank" rel="noopener noreferrer">site</a>',
    ],
    [
      "[**bold** link](mailto:me@example.com)",
      '<a href="mailto:me@example.com" target="_blank" rel="noopener noreferrer"><strong>bold</strong> link</a>',
    ],
    // Underscores inside inline code and link addresses are the user's text.
    ["`__init__` and `a_b_c`", "<code>__init__</code> and <code>a_b_c</code>"],
    [
      "[doc](https://example.com/__init___x_)",
      '<a href="https://example.com/__init___x_" target="_blank" rel="noopener noreferrer">doc</a>',
    ],
    ["`**not bold**`", "<code>**not bold**</code>"],
    // Underscores inside words are text; at word edges they mark emphasis.
    ["file_name_here and MAX_VALUE_2", "file_name_here and MAX_VALUE_2"],
    ["x__y__z ___a___b", "x__y__z ___a___b"],
    ["(_it_) _é_ __bold__.", "(<em>it</em>) <em>é</em> <strong>bold</strong>."],
  ])("renders %j", (markdown, html) => {
    expect(renderInline(markdown)).toBe(html);
  });

  it.each([
    ["<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"],
    ["a & b > c", "a &amp; b &gt; c"],
    ["&lt; stays literal", "&amp;lt; stays literal"],
    ["`<b>`", "<code>&lt;b&gt;</code>"],
  ])("escapes %j", (markdown, html) => {
    expect(renderInline(markdown)).toBe(html);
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
    const markdown = '[x](https://example.com/" onmouseover="alert`1`" data-x=")';
    const link = region(markdownToHtml(markdown)).querySelector("a")!;
    expect(link.getAttributeNames().sort()).toEqual(["href", "rel", "target"]);
    expect(link.getAttribute("href")).toBe('https://example.com/" onmouseover="alert`1`" data-x="');
  });

  it("builds no element from hostile text in any block", () => {
    const hostile = '<img src=x onerror="alert(1)"><script>alert(2)</script>';
    for (const markdown of [hostile, `# ${hostile}`, `- ${hostile}`, `> ${hostile}`, "```\n" + hostile + "\n```"]) {
      const element = region(markdownToHtml(markdown));
      expect(element.querySelector("img, script"), markdown).toBeNull();
      expect(element.textContent, markdown).toContain(hostile);
      expect(htmlToMarkdown(element), markdown).toBe(markdown);
    }
  });
});

describe("round trip through the editor", () => {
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
    "---",
    "a < b & c > d",
    "snake_case_name and MAX_VALUE",
    "# Heading\n\nParagraph\n\n- item\n\n> quote\n\n```\ncode\n```\n\n---\n\n- [ ] task",
    "```\n\n```",
  ])("keeps normalised Markdown %j as it is", (markdown) => {
    expect(roundTrip(markdown)).toBe(markdown);
  });

  it.each([
    ["", ""],
    ["#### Four", "### Four"],
    ["* star\n+ plus", "- star\n- plus"],
    ["5. five\n9. nine", "1. five\n2. nine"],
    ["- [X] upper", "- [x] upper"],
    ["line one\nline two", "line one\n\nline two"],
    ["__bold__ _it_", "**bold** *it*"],
    ["> **bold** in a quote", "> bold in a quote"],
    ["para\n---", "para\n\n---"],
    ["```js\nunterminated\n# still code", "```\nunterminated\n# still code\n```"],
    ["   indented text  ", "indented text"],
    ["- a\n  - nested", "- a\n- nested"],
    ["- [ ]", "- [ ]"],
    ["```\n```", "```\n\n```"],
    ["# ", ""],
    ["text\n\n\n\nmore", "text\n\nmore"],
    ["a\r\nb", "a\n\nb"],
  ])("normalises %j", (markdown, expected) => {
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
    ["<blockquote>one<br>two</blockquote>", "> one\n> two"],
    ["<blockquote><p>one</p><p>two</p></blockquote>", "> one\n> two"],
    ["<blockquote><p>one<br></p></blockquote>", "> one"],
    ["<blockquote>one</blockquote><blockquote><br></blockquote><blockquote>two</blockquote>", "> one\n> two"],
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
