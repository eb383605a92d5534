// Whether two syntax trees say the same: the same nodes with the same
// fields, wherever they stand in their texts and whichever line endings
// the texts use.

const lineEndings = /\r\n?/g;

export function sameTree(one: unknown, other: unknown): boolean {
  if (typeof one === "string" && typeof other === "string") {
    return one === other || one.replace(lineEndings, "\n") === other.replace(lineEndings, "\n");
  }
  if (typeof one !== "object" || typeof other !== "object" || one === null || other === null) {
    return one === other;
  }
  if (Array.isArray(one) !== Array.isArray(other)) return false;
  if (Array.isArray(one) && Array.isArray(other)) {
    return one.length === other.length && one.every((item, index) => sameTree(item, other[index]));
  }
  const fields = (value: object) =>
    Object.entries(value).filter(([key, field]) => key !== "position" && field !== undefined);
  const mine = fields(one);
  const theirs = new Map(fields(other));
  return mine.length === theirs.size && mine.every(([key, field]) => theirs.has(key) && sameTree(field, theirs.get(key)));
}
