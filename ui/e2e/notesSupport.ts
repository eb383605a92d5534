// Helpers of the notes suites: the notes workspace reached from the planner,
// and the parts of its editor.
import type { Page } from "playwright-core";
import type { Core, Session } from "./harness";

/** Opens the interface on this test's core and goes to the notes workspace. */
export async function openNotes(
  harness: { core: () => Core; session: () => Session },
  colorScheme: "light" | "dark" = "light",
): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url(), { colorScheme });
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Notes Workspace" }).click();
  await page.locator(".notes-sidebar").waitFor();
  return page;
}

export const region = (page: Page) => page.locator(".wysiwyg-editor");
export const titleField = (page: Page) => page.getByPlaceholder("Untitled Note");
