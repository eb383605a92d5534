// The history workspace's detail list: one filter's entries as cards that
// can be searched, copied back to the system clipboard and deleted. To
// assistive technology the search field is a combobox over a grid of the
// cards, one row each; the highlighted card is the field's active descendant,
// so the arrows are heard while the focus stays in the field.
import { useLayoutEffect, useRef } from "preact/hooks";
import { CheckIcon, CloseIcon, TrashIcon } from "../../icons";
import { imageAddress, type ClipboardItem } from "../../models/clipboard";
import { IconButton } from "../common/IconButton";
import { ArrowLeftIcon, CopyIcon, ExpandIcon, NoteInsertIcon, SearchIcon } from "./clipboardIcons";
import {
  byteSize,
  contentMeasure,
  imageSizeText,
  linkHostname,
  relativeTimeLong,
  relativeTimeSpoken,
  type ClipboardFilter,
} from "./clipboardText";

const cellId = (item: ClipboardItem) => `history-cell-${item.id}`;

interface Props {
  filter: ClipboardFilter;
  /** The filtered entries. */
  items: readonly ClipboardItem[];
  search: string;
  highlight: number;
  copiedId: string | null;
  now: number;
  onSearch: (text: string) => void;
  onHighlight: (index: number) => void;
  onBack: () => void;
  onCopy: (item: ClipboardItem) => void;
  onDelete: (item: ClipboardItem) => void;
  /** Shows an image item's whole picture. */
  onView: (item: ClipboardItem) => void;
  /** Puts an image item's picture into the open note. */
  onInsertIntoNote: (item: ClipboardItem) => void;
}

export function HistoryDetail(props: Props) {
  const { filter, items, search, highlight, copiedId, now } = props;
  const searchField = useRef<HTMLInputElement>(null);
  const focusSearch = () => searchField.current?.focus({ preventScroll: true });

  // Focused in the commit that shows the list, not a frame later: letters
  // typed as soon as it shows all reach the field.
  useLayoutEffect(focusSearch, []);
  const title = filter === "All" ? "Complete Stream" : filter;
  const highlighted = items[highlight];

  return (
    <div class="history-detail">
      <header class="history-detail-bar">
        <button type="button" class="history-back" title="Return to index (Esc)" onClick={props.onBack}>
          <ArrowLeftIcon size={14} />
          Archive Index
        </button>
        <span class="title-divider" aria-hidden="true" />
        <h2 class="history-detail-title">{title}</h2>
        <span class="history-detail-count mono">{`(${items.length})`}</span>
        <label class="history-search focus-frame">
          <SearchIcon size={14} />
          <input
            ref={searchField}
            class="framed-field"
            type="text"
            role="combobox"
            aria-label={`Search ${filter.toLowerCase()}`}
            aria-expanded={items.length > 0}
            aria-haspopup="grid"
            aria-controls="history-detail-grid"
            aria-autocomplete="list"
            aria-activedescendant={highlighted ? cellId(highlighted) : undefined}
            placeholder={`Search ${filter.toLowerCase()}...`}
            spellcheck={false}
            autocomplete="off"
            value={search}
            onInput={(event) => props.onSearch(event.currentTarget.value)}
          />
          {search && (
            <IconButton
              label="Clear search"
              class="history-search-clear"
              onClick={() => {
                props.onSearch("");
                focusSearch();
              }}
            >
              <CloseIcon size={13} />
            </IconButton>
          )}
        </label>
      </header>

      <div class="history-detail-scroll">
        <div
          class="history-detail-column"
          id="history-detail-grid"
          role={items.length > 0 ? "grid" : undefined}
          aria-label={items.length > 0 ? title : undefined}
        >
          {items.length === 0 ? (
            <div class="history-empty">
              <CopyIcon size={28} class="history-empty-icon" />
              <strong>{search ? "No matching items in this filter" : `No items in ${filter}`}</strong>
              <span>{search ? "Try a different keyword" : "Copied content in this category will appear here"}</span>
            </div>
          ) : (
            items.map((item, index) => (
              <HistoryCard
                key={item.id}
                item={item}
                highlighted={index === highlight}
                copied={item.id === copiedId}
                now={now}
                onHover={() => props.onHighlight(index)}
                onFocus={() => props.onHighlight(index)}
                onCopy={() => props.onCopy(item)}
                onDelete={() => props.onDelete(item)}
                onView={() => props.onView(item)}
                onInsertIntoNote={() => props.onInsertIntoNote(item)}
              />
            ))
          )}
        </div>
      </div>
    </div>
  );
}

/** The text recognised in a picture, under its own heading. */
export function RecognizedText({ text }: { text: string | null | undefined }) {
  if (!text) return null;
  return (
    <div class="history-image-text">
      <span class="history-image-text-label mono">Text in image</span>
      <div class="history-selectable">{text}</div>
    </div>
  );
}

function ImageBody({ item }: { item: ClipboardItem }) {
  const caption = item.content.trim();
  const thumbnail = imageAddress(item, "thumbnail");
  return (
    <div class="history-body history-body-image">
      {thumbnail && (
        <img
          class="history-image-thumb"
          src={thumbnail}
          alt={caption || "Copied image"}
          width={item.image?.width}
          height={item.image?.height}
          loading="lazy"
          decoding="async"
        />
      )}
      {caption && <div class="history-image-caption history-selectable">{caption}</div>}
      <RecognizedText text={item.image?.recognizedText} />
    </div>
  );
}

function CardBody({ item }: { item: ClipboardItem }) {
  const text = item.content.trim();
  if (item.image) return <ImageBody item={item} />;
  switch (item.category) {
    case "Commands":
      return (
        <div class="history-body history-body-command mono">
          <span class="history-prompt-sign tone-amber">$</span>
          <span class="history-selectable">{text}</span>
        </div>
      );
    case "Links":
      return (
        <div class="history-body history-body-link">
          <div class="history-selectable mono tone-blue">{text}</div>
          <div class="history-domain">{`Domain: ${linkHostname(text, 28)}`}</div>
        </div>
      );
    case "Prompts":
      return <div class="history-body history-body-prompt history-selectable">{text}</div>;
    case "Emails":
      return <div class="history-body history-body-email history-selectable">{text}</div>;
    default:
      return <div class="history-body history-body-text history-selectable">{text}</div>;
  }
}

interface CardProps {
  item: ClipboardItem;
  highlighted: boolean;
  copied: boolean;
  now: number;
  onHover: () => void;
  /** The keyboard reached one of the card's buttons. */
  onFocus: () => void;
  onCopy: () => void;
  onDelete: () => void;
  onView: () => void;
  onInsertIntoNote: () => void;
}

function HistoryCard(props: CardProps) {
  const { item, highlighted, copied, now, onHover, onFocus, onCopy, onDelete } = props;
  const { characters, lines } = contentMeasure(item.content);
  // A click that ends a text selection inside the card is not a copy.
  const onClick = () => {
    if (window.getSelection()?.isCollapsed === false) return;
    onCopy();
  };
  return (
    <div
      class={`history-entry ${highlighted ? "history-entry-highlighted" : ""}`}
      role="row"
      aria-selected={highlighted}
      data-item-id={item.id}
      onMouseEnter={onHover}
      onFocusIn={onFocus}
      onClick={onClick}
    >
      <div class="history-entry-main" role="gridcell" id={cellId(item)}>
        <div class="history-entry-head">
          <span class="history-entry-meta mono">
            <span class="history-entry-category">{item.category}</span>
            <span aria-hidden="true">·</span>
            <span aria-hidden="true">{relativeTimeLong(item.createdAt, now)}</span>
            <span class="visually-hidden">{`, ${relativeTimeSpoken(item.createdAt, now)}:`}</span>
          </span>
        </div>
        <CardBody item={item} />
        <div class="history-entry-foot mono">
          {item.image ? (
            <>
              <span>{imageSizeText(item.image)}</span>
              <span>{byteSize(item.image.bytes)}</span>
            </>
          ) : (
            <>
              <span>{`${characters} characters`}</span>
              {lines > 1 && <span>{`${lines} lines`}</span>}
            </>
          )}
        </div>
      </div>
      <div class="history-entry-side" role="gridcell">
        {copied ? (
          <span class="copied-badge">
            <CheckIcon size={11} />
            Copied to clipboard
          </span>
        ) : (
          <span class="history-entry-actions">
            <button
              type="button"
              class="history-copy"
              onClick={(event) => {
                event.stopPropagation();
                onCopy();
              }}
            >
              <CopyIcon size={13} />
              Copy
            </button>
            {item.image && (
              <>
                <IconButton
                  label="Insert into note"
                  class="history-image-action"
                  onClick={(event) => {
                    event.stopPropagation();
                    props.onInsertIntoNote();
                  }}
                >
                  <NoteInsertIcon size={13} />
                </IconButton>
                <IconButton
                  label="View full size"
                  class="history-image-action"
                  onClick={(event) => {
                    event.stopPropagation();
                    props.onView();
                  }}
                >
                  <ExpandIcon size={13} />
                </IconButton>
              </>
            )}
            <IconButton
              label="Delete"
              class="history-delete danger-hover"
              onClick={(event) => {
                event.stopPropagation();
                onDelete();
              }}
            >
              <TrashIcon size={13} />
            </IconButton>
          </span>
        )}
      </div>
    </div>
  );
}
