import { useState, type ReactNode } from "react";
import { tabStore, type Tab } from "../../stores/tabStore";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { ChevronFirstIcon, ChevronLeftIcon } from "../grid/gridIcons";
import { PAGE_SIZES, pageRange, pageToGo } from "../model/paging";

/** The range shown, the page size, the page buttons and a page to go to at a grid toolbar's right end. */
export function PageControls({ tab, total }: { tab: Tab; total: number }) {
  const store = tabStore.getState();
  const range = pageRange(tab.page, tab.pageSize, total);
  const [typed, setTyped] = useState("");
  const goTo = (page: number) => {
    if (page !== range.shown) store.setPage(tab.id, page);
  };
  const goToTyped = () => {
    const page = pageToGo(typed, range.pages);
    setTyped("");
    if (page !== null) goTo(page);
  };
  const pageButton = (label: string, page: number, disabled: boolean, icon: ReactNode) => (
    <button type="button" className="btn btn--ghost btn--small" aria-label={label} disabled={disabled} onClick={() => goTo(page)}>
      {icon}
    </button>
  );
  const first = range.shown <= 1;
  const last = range.shown >= range.pages;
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
      {pageButton("First page", 1, first, <ChevronFirstIcon size="0.9rem" />)}
      {pageButton("Previous page", range.shown - 1, first, <ChevronLeftIcon size="0.9rem" />)}
      <span className="grid-toolbar__page">
        {range.shown}/{range.pages}
      </span>
      {pageButton("Next page", range.shown + 1, last, <ChevronLeftIcon size="0.9rem" className="flip" />)}
      {pageButton("Last page", range.pages, last, <ChevronFirstIcon size="0.9rem" className="flip" />)}
      <input
        type="text"
        inputMode="numeric"
        aria-label="Go to page"
        placeholder="Page"
        className="grid-toolbar__size grid-toolbar__goto"
        value={typed}
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") goToTyped();
          if (event.key === "Escape") setTyped("");
        }}
        onBlur={goToTyped}
      />
    </span>
  );
}
