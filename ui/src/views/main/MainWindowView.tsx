// The main window: title bar, the current workspace inside its error guard,
// and the settings dialog over everything while open.
import { useCallback, useState } from "preact/hooks";
import { TodayView } from "../today/TodayView";
import { HistoryWorkspace } from "./HistoryWorkspace";
import { NotesWorkspace } from "./NotesWorkspace";
import { SettingsDialog } from "./SettingsDialog";
import { TitleBar } from "./TitleBar";
import { ViewErrorBoundary } from "./ViewErrorBoundary";
import type { Workspace } from "./WorkspaceMenu";

function WorkspaceArea({ view }: { view: Workspace }) {
  if (view === "notes") return <NotesWorkspace />;
  if (view === "history") return <HistoryWorkspace />;
  return <TodayView />;
}

export function MainWindowView() {
  const [currentView, setCurrentView] = useState<Workspace>("today");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);

  return (
    <div class={`main-window theme-transition main-window-${currentView}`}>
      <TitleBar
        currentView={currentView}
        onSelectView={setCurrentView}
        onOpenSettings={() => setSettingsOpen(true)}
      />
      <main class="workspace-area">
        <ViewErrorBoundary title="Workspace Error" key={currentView}>
          <WorkspaceArea view={currentView} />
        </ViewErrorBoundary>
      </main>
      {settingsOpen && <SettingsDialog onClose={closeSettings} />}
    </div>
  );
}
