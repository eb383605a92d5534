import { HistoryIcon } from "../../icons";
import { PlaceholderView } from "../placeholder/PlaceholderView";

export function HistoryWorkspace() {
  return (
    <PlaceholderView title="Clipboard History">
      <HistoryIcon size={20} />
    </PlaceholderView>
  );
}
