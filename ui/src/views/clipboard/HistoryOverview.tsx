// The history workspace's overview: the count and the clear button, the
// recent activity, and one card per category that opens its detail list.
import type { ComponentChildren } from "preact";
import { useMemo } from "preact/hooks";
import { ClipboardIcon } from "../../icons";
import { imageAddress, type ClipboardItem } from "../../models/clipboard";
import {
  ChevronRightIcon,
  ImageIcon,
  LinkIcon,
  MailIcon,
  MessageIcon,
  TerminalIcon,
  TextIcon,
} from "./clipboardIcons";
import {
  categoryOf,
  collapseWhitespace,
  itemLine,
  linkHostname,
  overviewGroups,
  relativeTimeLong,
  type ClipboardFilter,
} from "./clipboardText";

interface Props {
  items: readonly ClipboardItem[];
  now: number;
  onOpen: (filter: ClipboardFilter) => void;
  onClear: () => void;
}

interface CardProps {
  class: string;
  icon: ComponentChildren;
  title: string;
  count: ComponentChildren;
  onOpen: () => void;
  children?: ComponentChildren;
}

function Card({ class: className, icon, title, count, onOpen, children }: CardProps) {
  return (
    <button type="button" class={`history-card ${className}`} onClick={onOpen}>
      <span class="history-card-head">
        <span class="history-card-icon">{icon}</span>
        <span class="history-card-title">{title}</span>
        <span class="history-card-count mono">{count}</span>
      </span>
      {children}
    </button>
  );
}

function Empty({ text }: { text: string }) {
  return <span class="history-card-empty">{text}</span>;
}

export function HistoryOverview({ items, now, onOpen, onClear }: Props) {
  const groups = useMemo(() => overviewGroups(items), [items]);
  const command = groups.Commands.first[0];
  const prompt = groups.Prompts.first[0];
  const link = groups.Links.first[0];

  return (
    <div class="history-scroll">
      <div class="history-column">
        <header class="history-header">
          <h1>History Workspace</h1>
          <span class="history-header-right">
            <span class="history-total mono">{`${items.length} captures recorded`}</span>
            {items.length > 0 && (
              <button type="button" class="history-clear" onClick={onClear}>
                Clear archive
              </button>
            )}
          </span>
        </header>

        <div class="history-grid">
          <Card
            class="history-recent"
            icon={<ClipboardIcon size={15} />}
            title="Recent Activity"
            count={
              <>
                {`${groups.All.count} total`}
                <ChevronRightIcon size={14} />
              </>
            }
            onOpen={() => onOpen("All")}
          >
            <span class="history-recent-rows">
              {groups.All.first.length === 0 ? (
                <Empty text="No clipboard events recorded yet. Copy text anywhere to populate the archive." />
              ) : (
                groups.All.first.map((item) => (
                  <span class="history-recent-row" key={item.id}>
                    <span class="history-dot" aria-hidden="true" />
                    <span class="history-recent-category mono">{categoryOf(item)}</span>
                    <span class="history-recent-text">{itemLine(item)}</span>
                    <span class="history-recent-time mono">{relativeTimeLong(item.createdAt, now)}</span>
                  </span>
                ))
              )}
            </span>
            <span class="history-recent-footer">
              <span>Comprehensive chronological archive</span>
              <span class="history-explore">Click to explore →</span>
            </span>
          </Card>

          <div class="history-stack">
            <Card
              class="history-commands"
              icon={<TerminalIcon size={15} class="tone-amber" />}
              title="Commands"
              count={groups.Commands.count}
              onOpen={() => onOpen("Commands")}
            >
              {command ? (
                <span class="history-command-strip mono tone-amber">
                  {"$ "}
                  {collapseWhitespace(command.content)}
                </span>
              ) : (
                <Empty text="No commands recorded" />
              )}
            </Card>

            <Card
              class="history-prompts"
              icon={<MessageIcon size={15} class="tone-purple" />}
              title="Prompts"
              count={groups.Prompts.count}
              onOpen={() => onOpen("Prompts")}
            >
              {prompt ? (
                <span class="history-prompt-quote">{`"${collapseWhitespace(prompt.content)}"`}</span>
              ) : (
                <Empty text="No prompts recorded" />
              )}
            </Card>

            <Card
              class="history-links"
              icon={<LinkIcon size={15} class="tone-blue" />}
              title="Links & URLs"
              count={groups.Links.count}
              onOpen={() => onOpen("Links")}
            >
              {link ? (
                <span class="history-link-line">
                  <span class="history-chip">{linkHostname(link.content, 28)}</span>
                  <span class="history-link-text mono tone-blue">{collapseWhitespace(link.content)}</span>
                </span>
              ) : (
                <Empty text="No links captured" />
              )}
            </Card>

            <Card
              class="history-images"
              icon={<ImageIcon size={15} class="tone-teal" />}
              title="Images"
              count={groups.Images.count}
              onOpen={() => onOpen("Images")}
            >
              {groups.Images.first.length > 0 ? (
                <span class="history-image-strip">
                  {groups.Images.first.map((item) => (
                    <img
                      key={item.id}
                      class="history-image-strip-thumb"
                      src={imageAddress(item, "thumbnail") ?? undefined}
                      alt={item.content.trim() || (item.image ? `${item.image.width} × ${item.image.height} image` : "")}
                      loading="lazy"
                      decoding="async"
                    />
                  ))}
                </span>
              ) : (
                <Empty text="No images captured" />
              )}
            </Card>

            <div class="history-pair">
              <Card
                class="history-small"
                icon={<MailIcon size={15} class="tone-emerald" />}
                title="Emails"
                count={groups.Emails.count}
                onOpen={() => onOpen("Emails")}
              />
              <Card
                class="history-small"
                icon={<TextIcon size={15} class="tone-muted" />}
                title="Snippets"
                count={groups.Text.count}
                onOpen={() => onOpen("Text")}
              />
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
