// The main window: title bar, the current workspace inside its error guard,
// and the settings dialog over everything while open.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { dayModel } from "../../models/app";
import type { ClipboardItem } from "../../models/clipboard";
import { pendingPicture } from "../../models/notePictures";
import { LiveRegion } from "../common/LiveRegion";
import { TimerAnnouncements } from "../common/TimerAnnouncements";
import { FocusView } from "../focus/FocusView";
import { TodayView } from "../today/TodayView";
import { HistoryWorkspace } from "./HistoryWorkspace";
import { NotesWorkspace } from "./NotesWorkspace";
import { SettingsDialog } from "./SettingsDialog";
import { TitleBar } from "./TitleBar";
import { ViewErrorBoundary } from "./ViewErrorBoundary";
import type { Workspace } from "./WorkspaceMenu";

function WorkspaceArea({ view, onInsertIntoNote }: { view: Workspace; onInsertIntoNote: (item: ClipboardItem) => void }) {
  if (view === "notes") return <NotesWorkspace />;
  if (view === "history") return <HistoryWorkspace onInsertIntoNote={onInsertIntoNote} />;
  if (view === "focus") return <FocusView />;
  return <TodayView />;
}

export function MainWindowView() {
  const [currentView, setCurrentView] = useState<Workspace>("today");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);
  const menuButton = useRef<HTMLButtonElement>(null);
  // The planner, the title bar's date and the Focus view follow the day.
  useEffect(() => dayModel.connect(), []);
  // A history picture goes to the notes, where the open note takes it.
  const insertIntoNote = useCallback((item: ClipboardItem) => {
    pendingPicture.value = item.id;
    setCurrentView("notes");
  }, []);

  return (
    <div class={`main-window theme-transition main-window-${currentView}`}>
      <TitleBar
        currentView={currentView}
        onSelectView={setCurrentView}
        onOpenSettings={() => setSettingsOpen(true)}
        menuButton={menuButton}
      />
      <main class="workspace-area">
        <ViewErrorBoundary title="Workspace Error" key={currentView}>
          <WorkspaceArea view={currentView} onInsertIntoNote={insertIntoNote} />
        </ViewErrorBoundary>
      </main>
      {settingsOpen && <SettingsDialog onClose={closeSettings} returnFocus={menuButton} />}
      <TimerAnnouncements minutes={false} />
      <LiveRegion />
    </div>
  );
}
