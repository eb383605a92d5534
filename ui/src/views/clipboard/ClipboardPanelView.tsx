import { PlaceholderView } from "../placeholder/PlaceholderView";

export function ClipboardPanelView() {
  return <PlaceholderView title="Clipboard History" />;
}
