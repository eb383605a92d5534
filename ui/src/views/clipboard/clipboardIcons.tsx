// The outline icons of the clipboard views, and the icon of each category.
import * as lucide from "lucide-preact";
import { outline } from "../../icons";

export const ArrowLeftIcon = outline(lucide.ArrowLeft);
export const ChevronRightIcon = outline(lucide.ChevronRight);
export const CopyIcon = outline(lucide.Copy);
export const ImageIcon = outline(lucide.Image);
export const ExpandIcon = outline(lucide.Maximize2);
export const NoteInsertIcon = outline(lucide.FilePlus);
export const LinkIcon = outline(lucide.Link);
export const MailIcon = outline(lucide.Mail);
export const MessageIcon = outline(lucide.MessageSquare);
export const SearchIcon = outline(lucide.Search);
export const TerminalIcon = outline(lucide.SquareTerminal);
export const TextIcon = outline(lucide.Type);

/** Icon and colour class of a category; anything else is drawn as text. */
export function categoryIcon(category: string) {
  switch (category) {
    case "Commands":
      return { Icon: TerminalIcon, tone: "tone-amber" };
    case "Links":
      return { Icon: LinkIcon, tone: "tone-blue" };
    case "Prompts":
      return { Icon: MessageIcon, tone: "tone-purple" };
    case "Emails":
      return { Icon: MailIcon, tone: "tone-emerald" };
    case "Images":
      return { Icon: ImageIcon, tone: "tone-teal" };
    default:
      return { Icon: TextIcon, tone: "tone-muted" };
  }
}
