import { render } from "@testing-library/react";
import FormTabView from "../data-grid/FormTabView";
import { tabStore, type FormOpening, type FormTab } from "../stores/tabStore";

/** Opens a form tab and shows it, following the tab as the store replaces it. */
export function renderFormTab(opening: FormOpening) {
  const id = tabStore.getState().openFormTab(opening);
  const tab = () => tabStore.getState().tabs.find((t) => t.id === id) as FormTab | undefined;
  const view = render(<FormTabView tab={tab()!} />);
  const unsubscribe = tabStore.subscribe(() => {
    const now = tab();
    if (now) view.rerender(<FormTabView tab={now} />);
  });
  return {
    id,
    tab,
    /** The tab's params as they are now. */
    params: <P = Record<string, unknown> & { action: Record<string, unknown> }>() => tab()!.form.params as unknown as P,
    open: () => tab() !== undefined,
    unsubscribe,
    /** Takes the form off the page, as closing its tab does. */
    unmount: () => {
      unsubscribe();
      view.unmount();
    },
  };
}
