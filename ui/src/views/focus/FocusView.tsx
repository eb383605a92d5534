// The Focus workspace: focused time per day over the last 14 days, this
// week's total, the current streak, and the tasks completed on earlier days,
// which have left Today. The sessions come from the focus history model.
import { useEffect, useMemo, useState } from "preact/hooks";
import { dayModel, tasksModel } from "../../models/app";
import { localDateKey, parseDateKey } from "../../models/day";
import { FocusHistory } from "../../models/focusHistory";
import { longDay, earlierCompleted } from "../today/todayFilter";
import { TaskRow } from "../today/TaskRow";
import { FocusChart } from "./FocusChart";
import {
  currentStreak,
  dayTotals,
  formatFocus,
  lastDays,
  shortDay,
  weekStart,
  weekTotal,
} from "./focusStats";
// The header and the completed list are the Today planner's.
import "../today/today.css";
import "./focus.css";

const chartDays = 14;
/** Completed rows drawn at first, and added by each "Show more". */
const completedPage = 60;

function Stat({ label, value, help }: { label: string; value: string; help: string }) {
  return (
    <div class="focus-stat">
      <div class="focus-stat-label">{label}</div>
      <div class="focus-stat-value">{value}</div>
      <div class="focus-stat-help">{help}</div>
    </div>
  );
}

export function FocusView() {
  const today = dayModel.today.value;
  const tasks = tasksModel.tasks.value;
  const history = useMemo(() => new FocusHistory(), []);
  useEffect(() => history.connect(dayModel.today), [history]);
  const sessions = history.sessions.value;
  const [selected, setSelected] = useState(today);
  const [hovered, setHovered] = useState<string | null>(null);
  const [completedShown, setCompletedShown] = useState(completedPage);

  // A new day moves the selection with it when it stood on the old today.
  useEffect(() => setSelected(today), [today]);

  const now = new Date();
  const days = useMemo(() => lastDays(parseDateKey(today) ?? new Date(), chartDays), [today]);
  const totals = useMemo(() => dayTotals(sessions, days), [sessions, days]);
  const streak = useMemo(() => currentStreak(sessions, new Date()), [sessions, today]);
  const week = useMemo(() => weekTotal(sessions, new Date()), [sessions, today]);
  const earlier = useMemo(() => earlierCompleted(tasks, new Date()), [tasks, today]);

  const shownDay = hovered ?? selected;
  const shown = totals.find((total) => total.day === shownDay) ?? totals[totals.length - 1];
  const todayTotal = totals[totals.length - 1];
  const monday = weekStart(now);

  let rowsLeft = completedShown;
  const earlierCount = earlier.reduce((count, group) => count + group.tasks.length, 0);

  return (
    <div class="focus-scroll">
      <div class="focus-column">
        <header class="today-header">
          <div class="today-header-row">
            <h1>Focus</h1>
          </div>
          <div class="today-date">Your focused time over the last {chartDays} days</div>
        </header>

        <div class="focus-stats">
          <Stat label="Today" value={formatFocus(todayTotal.focusedSecs)} help={`${todayTotal.sessions} ${todayTotal.sessions === 1 ? "session" : "sessions"}`} />
          <Stat
            label="This week"
            value={formatFocus(week)}
            help={`Since ${shortDay(localDateKey(monday))}`}
          />
          <Stat
            label="Streak"
            value={`${streak.days} ${streak.days === 1 ? "day" : "days"}`}
            help={
              streak.since
                ? `Since ${shortDay(streak.since)}`
                : "A session a day starts one"
            }
          />
        </div>

        <section class="focus-card" aria-labelledby="focus-chart-heading">
          <div class="focus-card-heading" id="focus-chart-heading">
            Focused time per day
          </div>
          <FocusChart
            totals={totals}
            today={today}
            shown={shown.day}
            selected={selected}
            onSelect={(day) => {
              setSelected(day);
              setHovered(null);
            }}
            onHover={setHovered}
          />
          <div class="focus-detail" aria-live="polite">
            <div class="focus-detail-heading">
              <span class="focus-detail-day">
                {shown.day === today ? "Today · " : ""}
                {longDay(shown.day, now)}
              </span>
              <span class="focus-detail-total font-timer">{formatFocus(shown.focusedSecs)}</span>
            </div>
            {shown.tasks.length === 0 ? (
              <div class="focus-detail-empty">No focus sessions on this day.</div>
            ) : (
              <ul class="focus-detail-tasks" aria-label="Tasks focused on">
                {shown.tasks.map((task) => (
                  <li key={task.key} class="focus-detail-task">
                    <span class="focus-detail-title">{task.title}</span>
                    <span class="focus-detail-sessions">
                      {task.sessions} {task.sessions === 1 ? "session" : "sessions"}
                    </span>
                    <span class="focus-detail-time font-timer">{formatFocus(task.focusedSecs)}</span>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </section>

        <section class="schedule earlier-completed" aria-label="Completed on earlier days">
          <div class="section-heading">
            <span>Completed on earlier days</span>
            <span class="section-count">{earlierCount}</span>
          </div>
          {earlier.length === 0 && <div class="all-done">Tasks you complete stay on Today until the day is over, then gather here.</div>}
          {earlier.map((group) => {
            if (rowsLeft <= 0) return null;
            const rows = group.tasks.slice(0, rowsLeft);
            rowsLeft -= rows.length;
            return (
              <div key={group.day} class="earlier-day">
                <div class="earlier-day-heading">{longDay(group.day, now)}</div>
                <ul class="task-list" aria-label={`Completed ${longDay(group.day, now)}`}>
                  {rows.map((task) => (
                    <TaskRow key={task.id} task={task} status="completed" isTimerTask={false} now={now} />
                  ))}
                </ul>
              </div>
            );
          })}
          {earlierCount > completedShown && (
            <button type="button" class="section-toggle earlier-more" onClick={() => setCompletedShown((count) => count + completedPage)}>
              Show more ({earlierCount - completedShown} left)
            </button>
          )}
        </section>
      </div>
    </div>
  );
}
