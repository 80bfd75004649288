import {
  Background,
  BackgroundVariant,
  Controls,
  getViewportForBounds,
  MiniMap,
  ReactFlow,
  ReactFlowProvider,
  useReactFlow,
  useStoreApi,
  type EdgeTypes,
  type NodeTypes,
} from "@xyflow/react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useColorScheme } from "../frame/useColorScheme";
import { releasePageMemory, whenBridgeQuiet } from "../shell";
import { tabStore } from "../stores/tabStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { diagramBounds, type DiagramEdge } from "./diagramModel";
import { diagramStore } from "./diagramStore";
import { EdgeLabelLayer } from "./edgeLabelLayer";
import { exportDiagram } from "./exportDiagram";
import { FarDrawing, useFarDrawing } from "./FarDrawing";
import { useNearHandover } from "./diagramIndexes";
import { FLOW_ALL_MOST, flowEdges, flowNodes } from "./flowHandover";
import type { ExportBackground, ExportScope, ImageFormat } from "./exportImage";
import { Legend } from "./Legend";
import { Overlays } from "./Overlays";
import { RelationEdge } from "./RelationEdge";
import { TableNodeView } from "./TableNodeView";
import { VisualizerToolbar } from "./VisualizerToolbar";
import { addDiagramStyles } from "./styles";
import { workspaceStore } from "../stores/workspaceStore";

addDiagramStyles();

const NODE_TYPES: NodeTypes = { table: TableNodeView };
// Boxes out of view are never drawn, so never measured: they fit by their known sizes.
const FIT_ALL = { includeHiddenNodes: true };
const MIN_ZOOM = 0.1;
const MAX_ZOOM = 2;
// The flow's own margin around a fitted view.
const FIT_PADDING = 0.1;

const nextFrames = (count: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
const EDGE_TYPES: EdgeTypes = { relation: RelationEdge };
// The canvas library's credit is in the about text of its licence, not over the diagram.
const PRO_OPTIONS = { hideAttribution: true };

export interface SchemaVisualizerProps {
  connectionId: string;
}

// Loads whenever the connection, database or schema changes; drops everything on leaving.
function useDiagramLoad(connectionId: string) {
  const database = workspaceStore((state) => state.currentDatabase);
  const schema = workspaceStore((state) => state.currentSchema);
  useEffect(() => {
    void diagramStore.getState().load({ connectionId, database, schema });
  }, [connectionId, database, schema]);
  useEffect(
    () => () => {
      diagramStore.getState().reset();
      // Nothing on the page allocates once it is left, so its memory stays until asked back;
      // asked once the view that follows has loaded, its replies' garbage goes with it.
      void whenBridgeQuiet().then(releasePageMemory);
    },
    [],
  );
}

function LargeSchemaQuestion() {
  const question = diagramStore((state) => state.largeSchema);
  if (!question) return null;
  return (
    <ConfirmDialog
      title="Large Schema"
      message={`This schema has ${question.count} tables. Rendering the full diagram may be slow. Continue?`}
      confirmLabel="Continue"
      onConfirm={() => question.answer(true)}
      onCancel={() => question.answer(false)}
    />
  );
}

// Whatever still reaches the flow's store once the view is gone (a listener of its removed pane)
// reaches the lookups its boxes and lines are filed in: its own reset on leaving makes new ones
// and leaves the first ones full, and they held a large diagram's every box, line and table.
// Handed nothing as the view goes, the flow empties them in place.
function useFlowEmptiedOnLeaving() {
  const flowStore = useStoreApi();
  useLayoutEffect(
    () => () => {
      const { setNodes, setEdges } = flowStore.getState();
      setNodes([]);
      setEdges([]);
    },
    [flowStore],
  );
}

function Canvas({ connectionId }: SchemaVisualizerProps) {
  useDiagramLoad(connectionId);
  useFlowEmptiedOnLeaving();
  const nodes = diagramStore((state) => state.nodes);
  const edges = diagramStore((state) => state.edges);
  const selectedEdgeId = diagramStore((state) => state.selectedEdgeId);
  const drawingAll = diagramStore((state) => state.drawingAll);
  // A look through every line only once one is picked.
  const selectedCardinality = selectedEdgeId === null ? null : (edges.find((edge) => edge.id === selectedEdgeId)?.data.cardinality ?? null);
  const flow = useReactFlow();
  const canvas = useRef<HTMLDivElement>(null);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);
  const colorScheme = useColorScheme();
  // A new diagram reaches the flow once the view is where it fits, from its boxes' known sizes:
  // drawn first where the last view was, a large one would draw thousands of lines only to drop
  // them a frame later. The edges stand for the diagram: only a new one has new edges.
  const [fittedFor, setFittedFor] = useState<DiagramEdge[] | null>(null);
  useLayoutEffect(() => {
    const box = canvas.current?.getBoundingClientRect();
    if (nodes.length > 0 && box && box.width > 0 && box.height > 0) {
      void flow.setViewport(getViewportForBounds(diagramBounds(nodes), box.width, box.height, MIN_ZOOM, MAX_ZOOM, FIT_PADDING));
    }
    setFittedFor(edges);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [edges]);
  const fitted = fittedFor === edges;
  // Far out the diagram is one drawing of its own: the flow draws none of its boxes and lines.
  const far = useFarDrawing();
  // Near, a large diagram hands the flow only the boxes about the view.
  const near = useNearHandover(nodes, edges, selectedEdgeId, fitted && !far && !drawingAll && nodes.length > FLOW_ALL_MOST);
  const handedNodes = useMemo(() => near?.nodes ?? flowNodes(nodes, { fitted, far }), [near, fitted, far, nodes]);
  const handedEdges = useMemo(
    () => near?.edges ?? flowEdges(edges, selectedEdgeId, { fitted, far }),
    [near, fitted, far, edges, selectedEdgeId],
  );

  // The diagram fits itself to the view each time a new one is shown.
  useEffect(() => {
    if (nodes.length > 0) requestAnimationFrame(() => void flow.fitView(FIT_ALL));
    // Only a new set of edges means a new diagram; dragging keeps the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [edges]);

  const [labelLayer, setLabelLayer] = useState<Element | null>(null);
  useLayoutEffect(() => setLabelLayer(canvas.current?.querySelector(".react-flow__edgelabel-renderer") ?? null), []);

  const onExport = useCallback(
    async (format: ImageFormat, scope: ExportScope, background: ExportBackground) => {
      setExporting(true);
      setExportError(null);
      // The image of the entire schema needs every box drawn in full, not only those in view.
      if (scope === "schema") {
        diagramStore.getState().setDrawingAll(true);
        await nextFrames(2);
      }
      const failure = await exportDiagram({ flow, canvas: canvas.current, format, scope, background, colorScheme });
      diagramStore.getState().setDrawingAll(false);
      if (failure !== null) setExportError(failure);
      setExporting(false);
    },
    [flow, colorScheme],
  );

  return (
    <section className="viewer-main diagram" aria-label="Schema Visualizer">
      <VisualizerToolbar
        connectionId={connectionId}
        exporting={exporting}
        exportError={exportError}
        onExport={onExport}
      />
      <div className="diagram-canvas" ref={canvas}>
        <EdgeLabelLayer.Provider value={labelLayer}>
          <ReactFlow
            nodes={handedNodes}
            edges={handedEdges}
            nodeTypes={NODE_TYPES}
            edgeTypes={EDGE_TYPES}
            onNodesChange={diagramStore.getState().applyNodeChanges}
            onEdgeClick={(_event, edge) => diagramStore.getState().toggleEdge(edge.id)}
            onPaneClick={() => diagramStore.getState().clearSelection()}
            nodesConnectable={false}
            edgesFocusable
            minZoom={MIN_ZOOM}
            maxZoom={MAX_ZOOM}
            onlyRenderVisibleElements={!drawingAll}
            fitView
            fitViewOptions={FIT_ALL}
            colorMode={colorScheme}
            proOptions={PRO_OPTIONS}
          >
            {fitted && far && <FarDrawing nodes={nodes} edges={edges} selectedEdgeId={selectedEdgeId} />}
            <Background variant={BackgroundVariant.Dots} gap={20} />
            <MiniMap position="bottom-right" pannable zoomable />
            <Controls position="bottom-left" showInteractive={false} fitViewOptions={FIT_ALL} />
          </ReactFlow>
        </EdgeLabelLayer.Provider>
        <Legend selectedCardinality={selectedCardinality} />
        <Overlays />
      </div>
      <LargeSchemaQuestion />
    </section>
  );
}

/** The current schema as a diagram of its tables and foreign keys. */
export default function SchemaVisualizer(props: SchemaVisualizerProps) {
  return (
    <ReactFlowProvider>
      <Canvas {...props} />
    </ReactFlowProvider>
  );
}
