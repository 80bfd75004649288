export interface PageRange {
  total: number;
  pages: number;
  /** The tab's page held within 1..pages. */
  shown: number;
  first: number;
  last: number;
}

/** What the toolbar's range and page buttons show. */
export function pageRange(page: number, pageSize: number, total: number): PageRange {
  const pages = Math.max(1, Math.ceil(total / pageSize));
  const shown = Math.min(Math.max(1, page), pages);
  return {
    total,
    pages,
    shown,
    first: (shown - 1) * pageSize + 1,
    last: Math.min(shown * pageSize, total),
  };
}

/** The page a typed number goes to, held within 1..pages; null for what is not a whole number. */
export function pageToGo(typed: string, pages: number): number | null {
  const text = typed.trim();
  if (!/^\d+$/.test(text)) return null;
  return Math.min(Math.max(1, Number(text)), pages);
}

export const PAGE_SIZES = [50, 100, 200, 500] as const;
