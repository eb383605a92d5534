// The models every window runs, one of each per document.
import { Announcer } from "./announcer";
import { DayModel } from "./day";
import { SettingsModel } from "./settings";
import { TasksModel } from "./tasks";
import { ThemeController } from "./theme";
import { TimerModel } from "./timer";

export const themeController = new ThemeController();
export const tasksModel = new TasksModel();
export const timerModel = new TimerModel();
export const settingsModel = new SettingsModel();
/** The messages of the window's live region. */
export const announcer = new Announcer();

/** Today's date, followed by the main window's views (started by that window). */
export const dayModel = new DayModel();
