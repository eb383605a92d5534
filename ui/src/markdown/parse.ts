// The one Markdown parser of the interface: CommonMark with the parts of
// GitHub's dialect that notes use (tables, strike-through, task items,
// footnotes), front matter and math. It answers a syntax tree whose nodes carry their
// offsets in the text, which is how a note's blocks keep their exact source.
//
// Extensions are chosen for what changes the meaning of a note's bytes:
// strike-through and task items are what the editor writes; a table, front
// matter, a math block or a footnote must be recognised to be kept as
// written and as one block (read as paragraphs and code, an edit would
// rewrite their escapes or split them). Bare web addresses read as plain
// text here, which keeps them byte for byte all the same.
import type { Root } from "mdast";
import { fromMarkdown } from "mdast-util-from-markdown";
import { frontmatterFromMarkdown } from "mdast-util-frontmatter";
import { gfmFootnoteFromMarkdown } from "mdast-util-gfm-footnote";
import { gfmStrikethroughFromMarkdown } from "mdast-util-gfm-strikethrough";
import { gfmTableFromMarkdown } from "mdast-util-gfm-table";
import { gfmTaskListItemFromMarkdown } from "mdast-util-gfm-task-list-item";
import { mathFromMarkdown } from "mdast-util-math";
import { frontmatter } from "micromark-extension-frontmatter";
import { gfmFootnote } from "micromark-extension-gfm-footnote";
import { gfmStrikethrough } from "micromark-extension-gfm-strikethrough";
import { gfmTable } from "micromark-extension-gfm-table";
import { gfmTaskListItem } from "micromark-extension-gfm-task-list-item";
import { math } from "micromark-extension-math";

const matter = ["yaml", "toml"] as const;

const options = {
  extensions: [frontmatter([...matter]), gfmTable(), gfmStrikethrough(), gfmTaskListItem(), gfmFootnote(), math()],
  mdastExtensions: [
    frontmatterFromMarkdown([...matter]),
    gfmTableFromMarkdown(),
    gfmStrikethroughFromMarkdown(),
    gfmTaskListItemFromMarkdown(),
    gfmFootnoteFromMarkdown(),
    mathFromMarkdown(),
  ],
};

/** The syntax tree of a Markdown text (a byte order mark must be removed first). */
export function parseMarkdown(text: string): Root {
  return fromMarkdown(text, options);
}
