import { tabStore, type Tab } from "../../stores/tabStore";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { ChevronLeftIcon } from "../grid/gridIcons";
import { PAGE_SIZES, pageRange } from "../model/paging";

/** The range shown, the page size and the page buttons at a grid toolbar's right end. */
export function PageControls({ tab, total }: { tab: Tab; total: number }) {
  const store = tabStore.getState();
  const range = pageRange(tab.page, tab.pageSize, total);
  return (
    <span className="grid-toolbar__pager">
      <span className="grid-toolbar__range">
        {range.first}-{range.last} of {range.total}
      </span>
      <ChoiceSelect
        aria-label="Page size"
        className="grid-toolbar__size"
        value={String(tab.pageSize)}
        onChoose={(size) => store.setPageSize(tab.id, Number(size))}
      >
        {PAGE_SIZES.map((size) => (
          <option key={size} value={size}>
            {size}
          </option>
        ))}
      </ChoiceSelect>
      <button
        type="button"
        className="btn btn--ghost btn--small"
        aria-label="Previous page"
        disabled={range.shown <= 1}
        onClick={() => store.setPage(tab.id, range.shown - 1)}
      >
        <ChevronLeftIcon size="0.9rem" />
      </button>
      <span className="grid-toolbar__page">
        {range.shown}/{range.pages}
      </span>
      <button
        type="button"
        className="btn btn--ghost btn--small"
        aria-label="Next page"
        disabled={range.shown >= range.pages}
        onClick={() => store.setPage(tab.id, range.shown + 1)}
      >
        <ChevronLeftIcon size="0.9rem" className="flip" />
      </button>
    </span>
  );
}
