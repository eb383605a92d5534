// An image item's whole picture over the history workspace, with its size,
// its caption and the text recognised in it. Escape, the backdrop and the
// close button close it; the focus goes back to where it was.
import { useLayoutEffect, useRef } from "preact/hooks";
import { CloseIcon } from "../../icons";
import { imageAddress, type ClipboardItem } from "../../models/clipboard";
import { IconButton } from "../common/IconButton";
import { RecognizedText } from "./HistoryDetail";
import { byteSize, imageSizeText } from "./clipboardText";

interface Props {
  item: ClipboardItem;
  onClose: () => void;
}

export function ImageViewer({ item, onClose }: Props) {
  const card = useRef<HTMLDivElement>(null);
  const caption = item.content.trim();
  const size = item.image ? `${imageSizeText(item.image)} · ${byteSize(item.image.bytes)}` : "";

  useLayoutEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    card.current?.focus({ preventScroll: true });
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      if (previous?.isConnected) previous.focus({ preventScroll: true });
    };
  }, [onClose]);

  return (
    <div class="modal-backdrop modal-backdrop-enter" onClick={onClose}>
      <div
        class="image-viewer modal-card-enter"
        role="dialog"
        aria-modal="true"
        aria-label={caption ? `Image: ${caption}` : "Image"}
        tabIndex={-1}
        ref={card}
        onClick={(event) => event.stopPropagation()}
      >
        <header class="image-viewer-header">
          <span class="image-viewer-size mono">{size}</span>
          {caption && <span class="image-viewer-caption">{caption}</span>}
          <IconButton label="Close (Esc)" class="modal-close" onClick={onClose}>
            <CloseIcon size={16} />
          </IconButton>
        </header>
        <div class="image-viewer-picture">
          <img src={imageAddress(item, "full") ?? undefined} alt={caption || "Copied image"} />
        </div>
        <RecognizedText text={item.image?.recognizedText} />
      </div>
    </div>
  );
}
