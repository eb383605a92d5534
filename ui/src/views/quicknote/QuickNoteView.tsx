import { PlaceholderView } from "../placeholder/PlaceholderView";

export function QuickNoteView() {
  return <PlaceholderView title="Quick Note" />;
}
