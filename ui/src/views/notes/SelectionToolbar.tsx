// The small pill over the editing region while text is selected. Its buttons
// act on mouse press, so the selection stays where it is.
import type { EditorAction } from "./editorLogic";
import { FormatButton, type ToolbarButtonProps } from "./FormatButton";
import { CheckListIcon, LinkIcon } from "./noteIcons";

interface Props {
  onAction: (action: EditorAction) => void;
}

function PressButton(props: ToolbarButtonProps) {
  return <FormatButton {...props} class={`selection-button ${props.class ?? ""}`} />;
}

export function SelectionToolbar({ onAction }: Props) {
  return (
    <div class="selection-toolbar popover-enter" role="toolbar" aria-label="Selection formatting">
      <PressButton label="Bold" action="bold" onAction={onAction} class="selection-bold">
        B
      </PressButton>
      <PressButton label="Italic" action="italic" onAction={onAction} class="selection-italic">
        I
      </PressButton>
      <PressButton label="Strikethrough" action="strike" onAction={onAction} class="selection-strike">
        S
      </PressButton>
      <PressButton label="Inline Code" action="inlineCode" onAction={onAction} class="mono">
        {"</>"}
      </PressButton>
      <PressButton label="Link" action="link" onAction={onAction}>
        <LinkIcon size={14} />
      </PressButton>
      <span class="toolbar-divider" aria-hidden="true" />
      <PressButton label="Heading 1" name="H1, Heading 1" action="heading1" onAction={onAction}>
        H1
      </PressButton>
      <PressButton label="Heading 2" name="H2, Heading 2" action="heading2" onAction={onAction}>
        H2
      </PressButton>
      <PressButton label="To-do list" action="checklist" onAction={onAction} class="selection-todo">
        <CheckListIcon size={13} /> To-do
      </PressButton>
    </div>
  );
}
