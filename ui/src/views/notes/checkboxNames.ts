// Accessible names for the to-do checkboxes of an editing region: each is
// named by its item's text, so a screen reader says "Buy milk, checkbox,
// checked" rather than an unnamed box. Only the attribute changes; the text
// and the checked state, which the Markdown is made from, stay as they are.
export function nameCheckboxes(region: HTMLElement): void {
  for (const box of region.querySelectorAll<HTMLInputElement>("input[type='checkbox']")) {
    const text = (box.closest("li")?.textContent ?? "").replace(/\s+/g, " ").trim();
    const name = text || "To-do item";
    if (box.getAttribute("aria-label") !== name) box.setAttribute("aria-label", name);
  }
}
