// "Start at login": whether the desktop session starts vyn, hidden in the
// tray, when the user logs in. The switch shows what the core reports (the
// session's own autostart entry), never a remembered choice, so it is right
// even when the entry was made or removed elsewhere.
import { useEffect, useMemo } from "preact/hooks";
import { settingsModel } from "../../models/app";
import { Row, Switch } from "./settingsControls";

export function StartAtLoginRow() {
  // Forgotten in the first render, before the switch is drawn: what an
  // earlier opening heard may no longer hold, and it must not be offered
  // until the core has answered again.
  useMemo(() => settingsModel.forgetStartAtLogin(), []);
  useEffect(() => void settingsModel.readStartAtLogin(), []);
  const enabled = settingsModel.startAtLogin.value;

  return (
    <Row label="Start at login" help="Open vyn in the tray when you log in">
      <Switch
        label="Start at login"
        checked={enabled === true}
        disabled={enabled === null || settingsModel.startAtLoginBusy.value}
        onChange={(on) => void settingsModel.setStartAtLogin(on)}
      />
    </Row>
  );
}
