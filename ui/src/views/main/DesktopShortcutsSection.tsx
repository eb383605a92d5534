// "Global keys" in Settings: how Ctrl+Shift+Space and Ctrl+Shift+V reach vyn
// on this desktop, and the one step that binds them where the desktop lets
// no program take keys. On GNOME, "Set up the keyboard shortcuts" adds them
// to GNOME's custom shortcuts once the person confirms, and "Remove the
// keyboard shortcuts" takes them out again; elsewhere the lines to copy into
// the compositor's configuration are shown with a button that copies them.
// What shows is always the core's answer, so it is right however the
// desktop's settings were changed. Nothing shows where the system lets vyn
// take the keys itself (X11, Windows).
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../bridge";
import { Row } from "./settingsControls";
import { desktopName, linesToCopy, setupHelp, type ShortcutSetup } from "./shortcutSetup";

type Step = "idle" | "confirming" | "busy";

export function DesktopShortcutsSection() {
  const [setup, setSetup] = useState<ShortcutSetup | null>(null);
  const [step, setStep] = useState<Step>("idle");
  const [problem, setProblem] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const setUpButton = useRef<HTMLButtonElement>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);
  const removeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    let live = true;
    invoke("get_shortcut_setup")
      .then((answer) => live && setSetup(answer))
      .catch((error: unknown) => console.error("Failed to read the keyboard shortcuts:", error));
    return () => {
      live = false;
    };
  }, []);

  // The focus follows the step, in the commit that changes it (never
  // resting on the page): into the confirmation, then to the button that
  // undoes what was done.
  useLayoutEffect(() => {
    if (step === "confirming") confirmButton.current?.focus();
  }, [step]);

  if (!setup || setup.binding === "takenBySystem") return null;

  const change = async (command: "add_desktop_shortcuts" | "remove_desktop_shortcuts") => {
    setStep("busy");
    setProblem(null);
    try {
      const answer = await invoke(command);
      setSetup(answer);
      setStep("idle");
      requestAnimationFrame(() => (answer.setUp ? removeButton : setUpButton).current?.focus());
    } catch (error) {
      console.error("Failed to change the keyboard shortcuts:", error);
      setProblem(errorText(error));
      setStep("idle");
    }
  };

  const copy = async () => {
    try {
      await invoke("copy_to_clipboard", { content: linesToCopy(setup) });
      setCopied(true);
    } catch (error) {
      setProblem(errorText(error));
    }
  };

  const desktop = desktopName(setup);
  return (
    <section aria-labelledby="global-keys-title">
      <h3 id="global-keys-title">Global Keys</h3>
      <Row label="Quick note and clipboard keys" help={setupHelp(setup) ?? undefined}>
        {setup.binding === "desktopSettings" && step !== "confirming" && (
          setup.setUp ? (
            <button
              type="button"
              class="button-outline button-small"
              ref={removeButton}
              disabled={step === "busy"}
              onClick={() => void change("remove_desktop_shortcuts")}
            >
              Remove the keyboard shortcuts
            </button>
          ) : (
            <button
              type="button"
              class="button-outline button-small"
              ref={setUpButton}
              disabled={step === "busy"}
              onClick={() => setStep("confirming")}
            >
              Set up the keyboard shortcuts
            </button>
          )
        )}
        {setup.binding === "configurationLines" && (
          <button type="button" class="button-outline button-small" onClick={() => void copy()}>
            {copied ? "Copied" : "Copy the lines"}
          </button>
        )}
      </Row>
      {step === "confirming" && (
        <div class="shortcut-confirm" role="group" aria-labelledby="global-keys-confirm">
          <p id="global-keys-confirm">
            Add two custom shortcuts to {desktop}'s keyboard settings: Ctrl+Shift+Space for the quick note and
            Ctrl+Shift+V for the clipboard history. They work in every program, which then no longer gets these keys
            itself (a terminal's Ctrl+Shift+V paste among them).
          </p>
          <div class="shortcut-confirm-buttons">
            <button
              type="button"
              class="button-ghost button-small"
              onClick={() => {
                setStep("idle");
                requestAnimationFrame(() => setUpButton.current?.focus());
              }}
            >
              Cancel
            </button>
            <button
              type="button"
              class="button-filled button-small"
              ref={confirmButton}
              onClick={() => void change("add_desktop_shortcuts")}
            >
              Add the shortcuts
            </button>
          </div>
        </div>
      )}
      {setup.binding === "configurationLines" && (
        <pre class="mono shortcut-lines" aria-label="Lines to copy">
          {linesToCopy(setup)}
        </pre>
      )}
      {problem && (
        <p class="shortcut-problem" role="alert">
          {problem}
        </p>
      )}
    </section>
  );
}

/** A command's failure as a sentence: the AppError's text, or the bridge's. */
function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object") {
    const [value] = Object.values(error as Record<string, unknown>);
    if (typeof value === "string") return value;
  }
  return error instanceof Error ? error.message : String(error);
}
