import { lazyView } from "../widgets/lazyView";

// The edit dialog carries the whole connection form: fetched when it is first opened.
export const LazyConnectionEditDialog = lazyView(() =>
  import("../connection-form/ConnectionEditDialog").then((m) => m.ConnectionEditDialog),
);
