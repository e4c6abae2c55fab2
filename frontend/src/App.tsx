export function App() {
  return (
    <main>
      <h1>Tamsu</h1>
    </main>
  );
}
