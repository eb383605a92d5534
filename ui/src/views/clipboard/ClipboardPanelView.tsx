// The clipboard panel: a keyboard-driven picker over the clipboard history.
// Copying an entry puts it back on the system clipboard and the core hides
// the panel. The document is never reloaded, so the search text, filter,
// selection and copied mark live as long as the application.
//
// To assistive technology the search field is a combobox over the list box
// of entries: the focus stays in the field while the arrows move the
// selection, which the field names as its active descendant, and the number
// of results is announced after each search or filter change.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { invoke } from "../../bridge";
import { announcer } from "../../models/app";
import { CheckIcon, CloseIcon, TrashIcon } from "../../icons";
import { ClipboardHistory, imageAddress, type ClipboardItem } from "../../models/clipboard";
import { SkippedCaptures } from "../../models/skippedCaptures";
import { IconButton } from "../common/IconButton";
import { LiveRegion } from "../common/LiveRegion";
import { CaptureStatus } from "./CaptureStatus";
import { categoryIcon, SearchIcon } from "./clipboardIcons";
import { NearbyImage } from "./NearbyImage";
import {
  categoryOf,
  clampIndex,
  clipboardFilters,
  collapseWhitespace,
  filterCounts,
  filterItems,
  itemLine,
  linkHostname,
  relativeTimeShort,
  relativeTimeSpoken,
  resultCountText,
  wrapIndex,
} from "./clipboardText";
import { useNow } from "./useNow";
import { panelKeyAction } from "./panelKeys";
import "./clipboard.css";

/** How long typing must pause before the number of results is announced. */
const countDelayMs = 500;

const optionId = (item: ClipboardItem) => `clipboard-option-${item.id}`;

function rowText(item: ClipboardItem): string {
  if (item.image) return itemLine(item);
  const collapsed = collapseWhitespace(item.content);
  return item.category === "Links" ? `${linkHostname(item.content, 24)} · ${collapsed}` : collapsed;
}

export function ClipboardPanelView() {
  const history = useMemo(() => new ClipboardHistory(), []);
  const items = history.items.value;
  const skipped = useMemo(() => new SkippedCaptures(), []);
  const [search, setSearch] = useState("");
  const [filterIndex, setFilterIndex] = useState(0);
  const [selected, setSelected] = useState(0);
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const filterBar = useRef<HTMLDivElement>(null);
  const now = useNow();

  const filter = clipboardFilters[filterIndex];
  const counts = useMemo(() => filterCounts(items), [items]);
  const visible = useMemo(() => filterItems(items, filter, search), [items, filter, search]);
  const selectedIndex = clampIndex(selected, visible.length);
  const selectedItem = visible[selectedIndex];

  useEffect(() => history.connect(), [history]);
  useEffect(() => skipped.connect(), [skipped]);

  // A selection that fell off the end of a shorter list lands on its last row.
  useEffect(() => {
    if (selected !== selectedIndex) setSelected(selectedIndex);
  }, [selected, selectedIndex]);

  useLayoutEffect(() => {
    const row = list.current?.querySelector<HTMLElement>(`[data-index="${selectedIndex}"]`);
    row?.scrollIntoView({ block: "nearest", inline: "nearest", behavior: "instant" });
  }, [selectedIndex, visible]);

  // The result count, once the search or the filter has rested a moment (not
  // at start, and not when a capture or deletion changes the list).
  const counted = useRef<{ search: string; filter: string } | null>(null);
  useEffect(() => {
    const previous = counted.current;
    counted.current = { search, filter };
    if (!previous || (previous.search === search && previous.filter === filter)) return;
    const timer = window.setTimeout(() => announcer.say(resultCountText(visible.length, filter)), countDelayMs);
    return () => window.clearTimeout(timer);
  }, [search, filter, visible.length]);

  // On a narrow panel the filter chosen by key may sit past the bar's edge.
  useLayoutEffect(() => {
    const button = filterBar.current?.querySelector<HTMLElement>(".panel-filter-current");
    button?.scrollIntoView({ block: "nearest", inline: "nearest", behavior: "instant" });
  }, [filterIndex]);

  const focusSearch = () => searchField.current?.focus({ preventScroll: true });

  // Focused and listening from the commit that shows the panel, not a frame
  // later: keys pressed as soon as it shows are not lost.
  useLayoutEffect(() => {
    focusSearch();
    // Shown again by the global key, the panel is ready for typing.
    const onFocus = () => {
      if (!document.activeElement || document.activeElement === document.body) focusSearch();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);

  const chooseFilter = (index: number) => {
    setFilterIndex(index);
    setSelected(0);
  };

  const copy = (item: ClipboardItem) => {
    setCopiedId(item.id);
    history.copy(item, true).catch((error) => console.error("Failed to copy to clipboard:", error));
  };

  const remove = (item: ClipboardItem) => {
    history.remove(item.id).catch((error) => console.error("Failed to delete item:", error));
  };

  // Read by the key handler, which is installed once.
  const current = { visible, selectedIndex, selectedItem, filterIndex };
  const latest = useRef(current);
  latest.current = current;

  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = panelKeyAction(event);
      if (!action) return;
      event.preventDefault();
      const state = latest.current;
      switch (action.kind) {
        case "close":
          invoke("close_clipboard_panel").catch(() => {});
          break;
        case "move":
          if (state.visible.length > 0) {
            setSelected(wrapIndex(state.selectedIndex, action.step, state.visible.length));
          }
          break;
        case "copy":
          if (state.selectedItem) copy(state.selectedItem);
          break;
        case "delete":
          if (state.selectedItem) remove(state.selectedItem);
          break;
        case "cycleFilter":
          chooseFilter(wrapIndex(state.filterIndex, action.step, clipboardFilters.length));
          break;
        case "filter":
          chooseFilter(action.index);
          break;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  // Presses on rows and filters leave the focus in the search field, so
  // typing keeps filtering.
  const keepFocus = (event: MouseEvent) => event.preventDefault();

  return (
    <main class="clipboard-panel">
      <h1 class="visually-hidden">Clipboard History</h1>
      <div class="panel-card theme-transition">
        <header class="panel-header drag-region focus-frame">
          <SearchIcon size={15} class="panel-search-icon" />
          <input
            ref={searchField}
            class="panel-search framed-field"
            type="text"
            role="combobox"
            aria-label="Search clipboard history"
            aria-expanded={visible.length > 0}
            aria-controls="clipboard-panel-list"
            aria-autocomplete="list"
            aria-activedescendant={selectedItem ? optionId(selectedItem) : undefined}
            aria-describedby="clipboard-panel-keys"
            placeholder="Search clipboard stream..."
            spellcheck={false}
            autocomplete="off"
            value={search}
            onInput={(event) => {
              setSearch(event.currentTarget.value);
              setSelected(0);
            }}
          />
          {search ? (
            <IconButton
              label="Clear search"
              class="panel-clear no-drag"
              onClick={() => {
                setSearch("");
                setSelected(0);
                focusSearch();
              }}
            >
              <CloseIcon size={14} />
            </IconButton>
          ) : (
            <kbd class="keycap" aria-hidden="true">Esc</kbd>
          )}
          <span id="clipboard-panel-keys" class="visually-hidden">
            Up and down arrows choose an entry, Enter copies it, Delete removes it, Tab and Shift+Tab change the
            category, Escape closes.
          </span>
        </header>

        <div
          class="panel-filters"
          role="toolbar"
          aria-label="Filters"
          ref={filterBar}
          onMouseDown={keepFocus}
        >
          {clipboardFilters.map((name, index) => (
            <button
              key={name}
              type="button"
              tabIndex={-1}
              class={`panel-filter ${index === filterIndex ? "panel-filter-current" : ""}`}
              aria-pressed={index === filterIndex}
              onClick={() => {
                chooseFilter(index);
                focusSearch();
              }}
            >
              {name}
              <span class="panel-filter-count mono">{counts[name]}</span>
            </button>
          ))}
        </div>

        <CaptureStatus class="panel-status" sensitiveSkipped={skipped.sensitive.value} />

        <div
          class="panel-list"
          id="clipboard-panel-list"
          role={visible.length > 0 ? "listbox" : undefined}
          aria-label={visible.length > 0 ? "Clipboard history" : undefined}
          ref={list}
          onMouseDown={keepFocus}
        >
          {visible.length === 0 ? (
            <div class="panel-empty">
              <strong>{search ? "No matching items" : "Clipboard is empty"}</strong>
              <span>{search ? "Try another keyword" : "Copied text and images will appear here"}</span>
            </div>
          ) : (
            visible.map((item, index) => (
              <PanelRow
                key={item.id}
                item={item}
                index={index}
                selected={index === selectedIndex}
                copied={item.id === copiedId}
                now={now}
                onChoose={() => {
                  setSelected(index);
                  copy(item);
                }}
                onDelete={() => remove(item)}
              />
            ))
          )}
        </div>

        <footer class="panel-footer mono">
          <span class="panel-hints" aria-hidden="true">
            <span>↑↓ select</span>
            <span>↵ copy</span>
            <span>Tab filter</span>
          </span>
          <span>{`${visible.length} items`}</span>
        </footer>
      </div>
      <LiveRegion />
    </main>
  );
}

interface RowProps {
  item: ClipboardItem;
  index: number;
  selected: boolean;
  copied: boolean;
  now: number;
  onChoose: () => void;
  onDelete: () => void;
}

/**
 * One entry: the option (category, text and age, as a screen reader says
 * them) and, on the selected row, the delete button for the mouse beside it,
 * not inside it. The keyboard deletes with the Delete key, so the button is
 * kept out of the accessibility tree and the tab order.
 */
function PanelRow({ item, index, selected, copied, now, onChoose, onDelete }: RowProps) {
  const { Icon, tone } = categoryIcon(item.image ? "Images" : item.category);
  const textKind = item.category === "Commands" ? "mono" : item.category === "Links" ? "mono tone-blue" : "";
  const thumbnail = imageAddress(item, "thumbnail");
  return (
    <div
      class={`panel-row ${selected ? "panel-row-selected" : ""}`}
      role="none"
      data-index={index}
      data-item-id={item.id}
      onClick={onChoose}
    >
      <div class="panel-option" role="option" id={optionId(item)} aria-selected={selected}>
        {thumbnail ? (
          // Held only while its row is near the view: a long history of
          // pictures costs the panel only the rows it shows.
          <NearbyImage class="panel-row-thumb" src={thumbnail} />
        ) : (
          <span class={`panel-row-icon ${tone}`} aria-hidden="true">
            <Icon size={12} />
          </span>
        )}
        <span class="visually-hidden">{`${categoryOf(item)}: `}</span>
        <span class={`panel-row-text ${textKind}`}>{rowText(item)}</span>
        {copied ? (
          <span class="copied-badge">
            <CheckIcon size={11} />
            Copied
          </span>
        ) : (
          <span class="panel-row-time mono">
            <span aria-hidden="true">{relativeTimeShort(item.createdAt, now)}</span>
            <span class="visually-hidden">{`, ${relativeTimeSpoken(item.createdAt, now)}`}</span>
          </span>
        )}
      </div>
      {selected && !copied && (
        <IconButton
          label="Delete"
          tabIndex={-1}
          aria-hidden="true"
          class="panel-row-delete danger-hover"
          onClick={(event) => {
            event.stopPropagation();
            onDelete();
          }}
        >
          <TrashIcon size={12} />
        </IconButton>
      )}
    </div>
  );
}
