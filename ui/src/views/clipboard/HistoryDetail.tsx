// The history workspace's detail list: one filter's entries as cards that
// can be searched, copied back to the system clipboard and deleted.
import { useLayoutEffect, useRef } from "preact/hooks";
import { CheckIcon, CloseIcon, TrashIcon } from "../../icons";
import type { ClipboardItem } from "../../models/clipboard";
import { IconButton } from "../common/IconButton";
import { ArrowLeftIcon, CopyIcon, SearchIcon } from "./clipboardIcons";
import { contentMeasure, linkHostname, relativeTimeLong, type ClipboardFilter } from "./clipboardText";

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
}

export function HistoryDetail(props: Props) {
  const { filter, items, search, highlight, copiedId, now } = props;
  const searchField = useRef<HTMLInputElement>(null);
  const focusSearch = () => searchField.current?.focus({ preventScroll: true });

  // Focused in the commit that shows the list, not a frame later: letters
  // typed as soon as it shows all reach the field.
  useLayoutEffect(focusSearch, []);

  return (
    <div class="history-detail">
      <header class="history-detail-bar">
        <button type="button" class="history-back" title="Return to index (Esc)" onClick={props.onBack}>
          <ArrowLeftIcon size={14} />
          Archive Index
        </button>
        <span class="title-divider" aria-hidden="true" />
        <h2 class="history-detail-title">{filter === "All" ? "Complete Stream" : filter}</h2>
        <span class="history-detail-count mono">{`(${items.length})`}</span>
        <label class="history-search">
          <SearchIcon size={14} />
          <input
            ref={searchField}
            type="text"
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
        <div class="history-detail-column">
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
                onCopy={() => props.onCopy(item)}
                onDelete={() => props.onDelete(item)}
              />
            ))
          )}
        </div>
      </div>
    </div>
  );
}

function CardBody({ item }: { item: ClipboardItem }) {
  const text = item.content.trim();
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
  onCopy: () => void;
  onDelete: () => void;
}

function HistoryCard({ item, highlighted, copied, now, onHover, onCopy, onDelete }: CardProps) {
  const { characters, lines } = contentMeasure(item.content);
  // A click that ends a text selection inside the card is not a copy.
  const onClick = () => {
    if (window.getSelection()?.isCollapsed === false) return;
    onCopy();
  };
  return (
    <article
      class={`history-entry ${highlighted ? "history-entry-highlighted" : ""}`}
      data-item-id={item.id}
      onMouseEnter={onHover}
      onClick={onClick}
    >
      <div class="history-entry-head">
        <span class="history-entry-meta mono">
          <span class="history-entry-category">{item.category}</span>
          <span aria-hidden="true">·</span>
          <span>{relativeTimeLong(item.createdAt, now)}</span>
        </span>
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
      <CardBody item={item} />
      <div class="history-entry-foot mono">
        <span>{`${characters} characters`}</span>
        {lines > 1 && <span>{`${lines} lines`}</span>}
      </div>
    </article>
  );
}
