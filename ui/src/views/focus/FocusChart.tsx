// The bar chart of focused time per day, drawn as SVG with the theme's
// tokens. Every bar carries its value as text and today's is labelled
// "Today", so the chart reads without colour. Each day is a button over its
// column: one tab stop for the whole chart, the arrow keys move between days,
// and hovering or focusing a day shows it in the detail below.
import { useRef } from "preact/hooks";
import { parseDateKey } from "../../models/day";
import { type DayTotal, formatBarValue, formatFocus, shortDay } from "./focusStats";

interface Props {
  totals: readonly DayTotal[];
  today: string;
  /** The day shown in the detail. */
  shown: string;
  /** The day the keyboard stands on. */
  selected: string;
  onSelect: (day: string) => void;
  onHover: (day: string | null) => void;
}

const slot = 40;
const barWidth = 24;
const top = 20;
const barArea = 120;
const baseline = top + barArea;
const height = baseline + 42;

/** Bars are scaled to at least half an hour, rounded up to whole half hours. */
export function chartScale(totals: readonly DayTotal[]): number {
  const most = Math.max(0, ...totals.map((total) => total.focusedSecs));
  return Math.max(1800, Math.ceil(most / 1800) * 1800);
}

function dayLabels(day: string, today: string): { weekday: string; date: string } {
  const date = parseDateKey(day);
  if (!date) return { weekday: day, date: "" };
  return {
    weekday: day === today ? "Today" : date.toLocaleDateString("en-US", { weekday: "short" }),
    date: date.toLocaleDateString("en-US", { month: "short", day: "numeric" }),
  };
}

/** What a day's button says: "Mon, Dec 8: 1h 5m focused in 3 sessions". */
export function dayDescription(total: DayTotal, today: string): string {
  const name = shortDay(total.day);
  const sessions = total.sessions === 1 ? "1 session" : `${total.sessions} sessions`;
  return `${total.day === today ? "Today, " : ""}${name}: ${formatFocus(total.focusedSecs)} focused in ${sessions}`;
}

export function FocusChart({ totals, today, shown, selected, onSelect, onHover }: Props) {
  const buttons = useRef<HTMLDivElement>(null);
  const scale = chartScale(totals);
  const width = totals.length * slot;

  const move = (event: KeyboardEvent) => {
    const at = totals.findIndex((total) => total.day === selected);
    let next = at;
    if (event.key === "ArrowLeft") next = Math.max(0, at - 1);
    else if (event.key === "ArrowRight") next = Math.min(totals.length - 1, at + 1);
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = totals.length - 1;
    else return;
    event.preventDefault();
    onSelect(totals[next].day);
    buttons.current?.querySelectorAll<HTMLButtonElement>("button")[next]?.focus();
  };

  return (
    <div class="focus-chart">
      <svg viewBox={`0 0 ${width} ${height}`} class="focus-chart-svg" aria-hidden="true">
        {totals.map((total, index) => {
          const x = index * slot;
          const isToday = total.day === today;
          const isShown = total.day === shown;
          const barHeight = total.focusedSecs > 0 ? Math.max(3, (total.focusedSecs / scale) * barArea) : 0;
          const labels = dayLabels(total.day, today);
          const valueY = baseline - barHeight - 6;
          return (
            <g key={total.day} class={`focus-day ${isToday ? "focus-day-today" : ""} ${isShown ? "focus-day-shown" : ""}`}>
              {isShown && (
                <rect class="focus-day-frame" x={x + 2} y={top + 2} width={slot - 4} height={height - top - 4} rx={6} />
              )}
              {barHeight > 0 ? (
                <rect
                  class="focus-bar"
                  x={x + (slot - barWidth) / 2}
                  y={baseline - barHeight}
                  width={barWidth}
                  height={barHeight}
                  rx={4}
                />
              ) : (
                <rect class="focus-bar-empty" x={x + (slot - barWidth) / 2} y={baseline - 2} width={barWidth} height={2} rx={1} />
              )}
              <text class="focus-bar-value" x={x + slot / 2} y={valueY} text-anchor="middle">
                {formatBarValue(total.focusedSecs)}
              </text>
              <text class="focus-day-weekday" x={x + slot / 2} y={baseline + 16} text-anchor="middle">
                {labels.weekday}
              </text>
              <text class="focus-day-date" x={x + slot / 2} y={baseline + 31} text-anchor="middle">
                {labels.date}
              </text>
            </g>
          );
        })}
        <line class="focus-chart-baseline" x1={0} x2={width} y1={baseline} y2={baseline} />
      </svg>
      <div
        class="focus-chart-days"
        role="group"
        aria-label="Focused time per day, last 14 days"
        ref={buttons}
        onKeyDown={move}
        onMouseLeave={() => onHover(null)}
      >
        {totals.map((total) => (
          <button
            key={total.day}
            type="button"
            class="focus-chart-day"
            tabIndex={total.day === selected ? 0 : -1}
            aria-pressed={total.day === selected}
            aria-label={dayDescription(total, today)}
            title={dayDescription(total, today)}
            onClick={() => onSelect(total.day)}
            onFocus={() => onSelect(total.day)}
            onMouseEnter={() => onHover(total.day)}
          />
        ))}
      </div>
    </div>
  );
}
