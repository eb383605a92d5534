// The day plan's settings section: reminders at a task's time (on or off,
// and how long before), and the command run when a focus session ends. Each
// shows what the core keeps in "settings.json"; a change shows once the core
// has taken it, and a refusal (a quote left open in the command) is said
// under the field, which keeps what was typed.
import { useEffect, useRef, useState } from "preact/hooks";
import { settingsModel } from "../../models/app";
import { reminderLeadChoices, type Settings } from "../../models/settings";
import { RadioGroup } from "../common/RadioGroup";
import { Row, Switch } from "./settingsControls";

const leadChoices = reminderLeadChoices.map((minutes) => ({
  value: minutes as number,
  label: minutes === 0 ? "On time" : `${minutes} min`,
}));

/** The core's refusal in words, from its InvalidInput error. */
function refusal(error: unknown): string {
  if (error && typeof error === "object" && "InvalidInput" in error) {
    return String((error as { InvalidInput: unknown }).InvalidInput);
  }
  return "The command could not be saved";
}

export function DayPlanSettings() {
  const settings = settingsModel.settings.value;
  const reminders = settings.reminders ?? true;
  const lead = settings.reminderLeadMinutes ?? 0;
  const command = settings.sessionEndCommand ?? "";
  const [draft, setDraft] = useState(command);
  const [problem, setProblem] = useState<string | null>(null);

  // Another window (or the command line) changed it: show that, unless the
  // person is typing something else here.
  const shown = useRef(command);
  useEffect(() => {
    setDraft((typed) => (typed === shown.current ? command : typed));
    shown.current = command;
  }, [command]);

  const update = (change: Partial<Settings>) => {
    settingsModel.update(change).catch((error) => console.error("Failed to update settings:", error));
  };
  // Reads the field itself: a key pressed right after typing can come
  // before the render that holds the typed text.
  const saveCommand = async (typed: string) => {
    if (typed === command) {
      setProblem(null);
      return;
    }
    try {
      await settingsModel.update({ sessionEndCommand: typed });
      setProblem(null);
    } catch (error) {
      setProblem(refusal(error));
    }
  };

  return (
    <section>
      <h3>Reminders &amp; Focus</h3>
      <Row label="Reminders" help="A notice at each task's planned time">
        <Switch label="Reminders" checked={reminders} onChange={(on) => update({ reminders: on })} />
      </Row>
      <Row label="Remind me" help="How long before the task's time">
        <RadioGroup
          label="Remind me"
          choices={leadChoices}
          value={lead}
          onChoose={(minutes) => update({ reminderLeadMinutes: minutes })}
        />
      </Row>
      <div class="settings-row settings-row-stacked">
        <label class="settings-row-text" for="session-end-command">
          <div class="settings-row-label">When a session ends, run</div>
          <div class="settings-row-help">
            A program and its arguments, no shell; the task is in $VYN_TASK_TITLE and how it ended in
            $VYN_OUTCOME. Empty: nothing runs.
          </div>
        </label>
        <input
          id="session-end-command"
          class="settings-input mono"
          type="text"
          spellcheck={false}
          placeholder="notify-send 'Focus session over'"
          value={draft}
          aria-invalid={problem !== null}
          aria-describedby={problem ? "session-end-command-problem" : undefined}
          onInput={(event) => setDraft(event.currentTarget.value)}
          onBlur={(event) => void saveCommand(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void saveCommand(event.currentTarget.value);
            }
          }}
        />
        {problem && (
          <div id="session-end-command-problem" class="settings-problem" role="alert">
            {problem}
          </div>
        )}
      </div>
    </section>
  );
}
