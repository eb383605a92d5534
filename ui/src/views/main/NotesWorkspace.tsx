import { NotebookIcon } from "../../icons";
import { PlaceholderView } from "../placeholder/PlaceholderView";

export function NotesWorkspace() {
  return (
    <PlaceholderView title="Notes">
      <NotebookIcon size={20} />
    </PlaceholderView>
  );
}
