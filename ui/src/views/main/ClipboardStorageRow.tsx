// What the clipboard history keeps at most (items, and the size of its
// pictures, the oldest dropped first), with what it holds now and whether
// the text in pictures is recognised on this system.
import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../bridge";
import type { ClipboardStorage } from "../../bridge/commands";
import { byteSize } from "../clipboard/clipboardText";
import { Row } from "./settingsControls";

/** "1 image (3.1 MB)", "12 images (240 MB)". */
function imagesText(storage: ClipboardStorage): string {
  const count = storage.images === 1 ? "1 image" : `${storage.images} images`;
  return `${count} (${byteSize(storage.imageBytes)})`;
}

export function ClipboardStorageRow() {
  const [storage, setStorage] = useState<ClipboardStorage | null>(null);
  useEffect(() => {
    invoke("get_clipboard_storage").then(setStorage, (error) =>
      console.error("Failed to read the clipboard history's size:", error),
    );
  }, []);
  const limits = storage
    ? `At most ${storage.maxItems} items and ${byteSize(storage.maxImageBytes)} of images; the oldest go first`
    : "At most 500 items and 256 MB of images; the oldest go first";
  return (
    <Row label="Clipboard limits" help={limits}>
      <span class="mono settings-usage">
        {storage ? `${storage.items} items · ${imagesText(storage)}` : ""}
        {storage && !storage.recognizesText && (
          <span class="settings-usage-note">No text recognition on this system</span>
        )}
      </span>
    </Row>
  );
}
