// A formatting button of the editor's toolbars. It acts on mouse press and
// keeps the press from taking the focus, so the selection in the editing
// region stays where it is; from the keyboard it acts on click.
import type { ComponentChildren } from "preact";
import type { EditorAction } from "./editorLogic";

interface Props {
  /** The tooltip, and the accessible name unless `name` is given. */
  label: string;
  /** An accessible name that holds the visible text ("H1, Heading 1"). */
  name?: string;
  action: EditorAction;
  onAction: (action: EditorAction) => void;
  class: string;
  children: ComponentChildren;
}

/** A toolbar's own button: a FormatButton whose class the toolbar puts in front. */
export type ToolbarButtonProps = Omit<Props, "class"> & { class?: string };

export function FormatButton({ label, name, action, onAction, class: className, children }: Props) {
  return (
    <button
      type="button"
      class={className}
      title={label}
      aria-label={name ?? label}
      onMouseDown={(event) => {
        event.preventDefault();
        onAction(action);
      }}
      onClick={(event) => {
        // A click without a pointer press comes from Enter or Space.
        if (event.detail === 0) onAction(action);
      }}
    >
      {children}
    </button>
  );
}
