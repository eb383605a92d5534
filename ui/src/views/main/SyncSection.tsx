// Settings → "Sync": the folder the day plan is kept in step through (with a
// way to choose another: the desktop's folder dialog, or where there is none,
// as in a browser, a full path typed in; the core checks either), this
// computer's name, the other computers seen there with the time of their
// latest change, and how to share the folder with Syncthing.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { lastChangeText, SyncModel } from "../../models/sync";
import { Row } from "./settingsControls";
import "./syncSection.css";

export function SyncSection() {
  const model = useMemo(() => new SyncModel(), []);
  useEffect(() => model.connect(), [model]);
  const status = model.status.value;

  const [choosing, setChoosing] = useState(false);
  const [folderText, setFolderText] = useState("");
  const [folderError, setFolderError] = useState<string | null>(null);
  const [nameText, setNameText] = useState<string | null>(null);
  const [nameError, setNameError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Whether this host shows a folder dialog: known after the first ask.
  const [dialog, setDialog] = useState<"unknown" | "available" | "unavailable">("unknown");
  // The dialog is up: a second click meanwhile asks for nothing.
  const asking = useRef(false);

  if (!status) {
    return (
      <section aria-labelledby="sync-heading">
        <h3 id="sync-heading">Sync</h3>
      </section>
    );
  }

  const chooseFolder = async (folder: string | null) => {
    setBusy(true);
    try {
      await model.useFolder(folder);
      setChoosing(false);
      setFolderError(null);
    } catch (error) {
      setFolderError((error as Error).message);
    } finally {
      setBusy(false);
    }
  };

  const openForm = () => {
    setChoosing(true);
    setFolderText(status.folder);
    setFolderError(null);
  };

  const chooseAnother = async () => {
    if (choosing) {
      setChoosing(false);
      setFolderError(null);
      return;
    }
    if (dialog === "unavailable") {
      openForm();
      return;
    }
    if (asking.current) return;
    asking.current = true;
    setBusy(true);
    try {
      const outcome = await model.chooseFolder();
      setFolderError(null);
      if (outcome === "unavailable") {
        setDialog("unavailable");
        openForm();
      } else {
        setDialog("available");
      }
    } catch (error) {
      setFolderError((error as Error).message);
    } finally {
      asking.current = false;
      setBusy(false);
    }
  };

  const name = nameText ?? status.deviceName;
  const rename = async () => {
    if (nameText === null || nameText === status.deviceName) return;
    try {
      await model.rename(nameText);
      setNameText(null);
      setNameError(null);
    } catch (error) {
      setNameError((error as Error).message);
    }
  };

  return (
    <section aria-labelledby="sync-heading" class="sync-section">
      <h3 id="sync-heading">Sync</h3>
      <Row label="Sync folder" help="Your tasks and focus history, for your other computers">
        <button
          type="button"
          class="button-outline button-small"
          aria-expanded={choosing}
          onClick={() => void chooseAnother()}
        >
          Choose another…
        </button>
      </Row>
      <div class="mono settings-path sync-folder" title={status.folder}>
        {status.folder}
      </div>
      {!choosing && folderError && (
        <div class="sync-error" role="alert">
          {folderError}
        </div>
      )}
      {!choosing && !status.isDefault && (
        <div class="sync-actions">
          <button
            type="button"
            class="button-outline button-small"
            disabled={busy}
            onClick={() => void chooseFolder(null)}
          >
            Back to the default
          </button>
        </div>
      )}
      {choosing && (
        <form
          class="sync-choose"
          onSubmit={(event) => {
            event.preventDefault();
            void chooseFolder(folderText);
          }}
        >
          <label class="settings-row-help" for="sync-folder-input">
            The full path of a folder (it is made if it is missing)
          </label>
          <input
            id="sync-folder-input"
            class="sync-input mono"
            type="text"
            value={folderText}
            spellcheck={false}
            aria-invalid={folderError !== null}
            aria-describedby={folderError ? "sync-folder-error" : undefined}
            onInput={(event) => setFolderText((event.target as HTMLInputElement).value)}
          />
          {folderError && (
            <div id="sync-folder-error" class="sync-error" role="alert">
              {folderError}
            </div>
          )}
          <div class="sync-actions">
            <button type="submit" class="button-filled button-small" disabled={busy}>
              Use this folder
            </button>
            {!status.isDefault && (
              <button
                type="button"
                class="button-outline button-small"
                disabled={busy}
                onClick={() => void chooseFolder(null)}
              >
                Back to the default
              </button>
            )}
            <button type="button" class="button-ghost button-small" onClick={() => setChoosing(false)}>
              Cancel
            </button>
          </div>
        </form>
      )}
      {status.problem && (
        <div class="sync-error" role="status">
          {status.problem}
        </div>
      )}
      <Row label="This computer" help="How your other computers list this one">
        <input
          class="sync-input sync-name"
          type="text"
          aria-label="This computer's name"
          value={name}
          maxLength={100}
          aria-invalid={nameError !== null}
          onInput={(event) => setNameText((event.target as HTMLInputElement).value)}
          onBlur={() => void rename()}
          onKeyDown={(event) => {
            if (event.key === "Enter") void rename();
          }}
        />
      </Row>
      {nameError && (
        <div class="sync-error" role="alert">
          {nameError}
        </div>
      )}
      <div class="settings-row-label sync-devices-heading" id="sync-devices-heading">
        Other computers
      </div>
      {status.devices.length === 0 ? (
        <div class="settings-row-help sync-none">None yet: share the folder to see them here.</div>
      ) : (
        <ul class="sync-devices" aria-labelledby="sync-devices-heading">
          {status.devices.map((device) => (
            <li key={device.deviceId} class="sync-device">
              <span class="sync-device-name">{device.name ?? "A computer"}</span>
              <span class="settings-row-help">
                {lastChangeText(device.lastChangeAt)}
                {device.present ? "" : " · its folder is gone; what it brought stays"}
              </span>
            </li>
          ))}
        </ul>
      )}
      <details class="sync-steps">
        <summary>Share it with Syncthing</summary>
        <ol>
          <li>
            Install Syncthing on each computer (on Debian and Ubuntu: <code>apt install syncthing</code>) and
            connect the computers to each other in it.
          </li>
          <li>On this computer, add the sync folder above in Syncthing and share it with the others.</li>
          <li>
            On each other computer, accept the share into the sync folder its vyn shows (or choose, here, the
            folder Syncthing made).
          </li>
        </ol>
        <p>
          Share only this folder, not the whole data folder: each computer writes only its own files in it, so
          Syncthing never has two versions of one file to reconcile.
        </p>
      </details>
    </section>
  );
}
