// The formatting toolbar over a note's editing region. Its buttons act on
// mouse press, so the selection in the region stays where it is.
import type { EditorAction } from "./editorLogic";
import { FormatButton, type ToolbarButtonProps } from "./FormatButton";
import { BoldIcon, CheckListIcon, CodeIcon, ItalicIcon, LinkIcon, ListIcon, QuoteIcon, StrikeIcon } from "./noteIcons";

interface Props {
  onAction: (action: EditorAction) => void;
}

function ToolButton(props: ToolbarButtonProps) {
  return <FormatButton {...props} class={`tool-button ${props.class ?? ""}`} />;
}

export function NoteToolbar({ onAction: act }: Props) {
  return (
    <div class="note-toolbar" role="toolbar" aria-label="Formatting">
      <ToolButton label="Heading 1" name="H1, Heading 1" action="heading1" onAction={act} class="tool-text">
        H1
      </ToolButton>
      <ToolButton label="Heading 2" name="H2, Heading 2" action="heading2" onAction={act} class="tool-text">
        H2
      </ToolButton>
      <span class="toolbar-divider" aria-hidden="true" />
      <ToolButton label="Bold (Ctrl+B)" action="bold" onAction={act}>
        <BoldIcon size={15} />
      </ToolButton>
      <ToolButton label="Italic (Ctrl+I)" action="italic" onAction={act}>
        <ItalicIcon size={15} />
      </ToolButton>
      <ToolButton label="Strikethrough (Ctrl+Shift+X)" action="strike" onAction={act}>
        <StrikeIcon size={15} />
      </ToolButton>
      <ToolButton label="Inline Code (Ctrl+E)" action="inlineCode" onAction={act}>
        <CodeIcon size={15} />
      </ToolButton>
      <ToolButton label="Add Link (Ctrl+K)" action="link" onAction={act}>
        <LinkIcon size={15} />
      </ToolButton>
      <span class="toolbar-divider" aria-hidden="true" />
      <ToolButton label="Interactive To-do Checklist" action="checklist" onAction={act} class="tool-todo">
        <CheckListIcon size={14} /> To-do
      </ToolButton>
      <span class="toolbar-divider" aria-hidden="true" />
      <ToolButton label="Bullet list" action="bullet" onAction={act}>
        <ListIcon size={15} />
      </ToolButton>
      <ToolButton label="Quote" action="quote" onAction={act}>
        <QuoteIcon size={15} />
      </ToolButton>
    </div>
  );
}
