// The outline icons the views draw, all at stroke width 1.5 and hidden from
// assistive technology (the buttons that hold them carry the names).
import type { ComponentType } from "preact";
import * as lucide from "lucide-preact";

type IconProps = { size?: number; class?: string; color?: string; fill?: string };

export function outline(Base: ComponentType<Record<string, unknown>>): ComponentType<IconProps> {
  return (props: IconProps) => <Base size={16} {...props} strokeWidth={1.5} aria-hidden="true" />;
}

export const CalendarIcon = outline(lucide.CalendarDays);
export const ChartIcon = outline(lucide.ChartColumn);
export const CheckIcon = outline(lucide.Check);
export const ClipboardIcon = outline(lucide.ClipboardList);
export const ClockIcon = outline(lucide.Clock);
export const CloseIcon = outline(lucide.X);
export const ErrorIcon = outline(lucide.CircleAlert);
export const HistoryIcon = outline(lucide.History);
export const MenuIcon = outline(lucide.LayoutGrid);
export const NotebookIcon = outline(lucide.NotebookPen);
export const PauseIcon = outline(lucide.Pause);
export const PlayIcon = outline(lucide.Play);
export const PlusIcon = outline(lucide.Plus);
export const PointerIcon = outline(lucide.Pointer);
export const RestoreIcon = outline(lucide.RotateCcw);
export const SettingsIcon = outline(lucide.Settings);
export const SparklesIcon = outline(lucide.Sparkles);
export const StopIcon = outline(lucide.Square);
export const TrashIcon = outline(lucide.Trash2);
