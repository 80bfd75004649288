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

export const PAGE_SIZES = [50, 100, 200, 500] as const;
