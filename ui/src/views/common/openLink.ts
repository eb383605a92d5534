/**
 * Opens an address outside the interface the way a followed link does: on
 * the desktop the core refuses the navigation and hands a web or mail
 * address to the user's default application; in a browser it opens a new tab.
 * A followed link is used rather than window.open because a desktop web view
 * may block pop-ups opened by script.
 */
export function openLink(address: string): void {
  const link = document.createElement("a");
  link.href = address;
  link.target = "_blank";
  link.rel = "noopener noreferrer";
  link.click();
}
