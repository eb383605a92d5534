// "Start at login": whether the desktop session starts vyn, hidden in the
// tray, when the user logs in. The switch shows what the core reports (the
// session's own autostart entry), never a remembered choice, so it is right
// even when the entry was made or removed elsewhere.
import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../bridge";
import { Row, Switch } from "./settingsControls";

export function StartAtLoginRow() {
  // null until the core has answered.
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    invoke("get_start_at_login")
      .then((on) => live && setEnabled(on))
      .catch((error: unknown) => console.error("Failed to read start at login:", error));
    return () => {
      live = false;
    };
  }, []);

  const change = async (wanted: boolean) => {
    setBusy(true);
    try {
      setEnabled(await invoke("set_start_at_login", { enabled: wanted }));
    } catch (error) {
      console.error("Failed to change start at login:", error);
      // Whatever happened, show what is there now.
      try {
        setEnabled(await invoke("get_start_at_login"));
      } catch {
        // The read failure was logged above.
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Row label="Start at login" help="Open vyn in the tray when you log in">
      <Switch
        label="Start at login"
        checked={enabled === true}
        disabled={enabled === null || busy}
        onChange={(on) => void change(on)}
      />
    </Row>
  );
}
