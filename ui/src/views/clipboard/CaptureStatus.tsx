// The quiet line over a clipboard list that says why copies are missing from
// it: recording is paused, or copies that looked like secrets were skipped.
import { settingsModel } from "../../models/app";
import { captureStatusLines } from "./clipboardText";

export function CaptureStatus({ sensitiveSkipped, class: className }: { sensitiveSkipped: number; class: string }) {
  const lines = captureStatusLines(settingsModel.settings.value.history, sensitiveSkipped);
  if (lines.length === 0) return null;
  return (
    <div class={`capture-status ${className}`} role="status">
      {lines.map((line) => (
        <span key={line}>{line}</span>
      ))}
    </div>
  );
}
