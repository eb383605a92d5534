// The outline icons of the note editor, the notes list and the quick note.
import * as lucide from "lucide-preact";
import { outline } from "../../icons";

export const BoldIcon = outline(lucide.Bold);
export const ChevronLeftIcon = outline(lucide.ChevronLeft);
export const CodeIcon = outline(lucide.Code);
export const ItalicIcon = outline(lucide.Italic);
export const LinkIcon = outline(lucide.Link);
export const ListIcon = outline(lucide.List);
export const CheckListIcon = outline(lucide.ListChecks);
export const PencilIcon = outline(lucide.Pencil);
export const QuoteIcon = outline(lucide.Quote);
export const SearchIcon = outline(lucide.Search);
export const SidebarIcon = outline(lucide.PanelLeft);
export const StrikeIcon = outline(lucide.Strikethrough);
export const UploadIcon = outline(lucide.Upload);
